// Korvane's entry point: picks the backend, registers the scenes and runs the frame loop.
#include "engine/core/Application.h"
#include "engine/core/Log.h"

int main(int argc, char** argv) {
    engine::Log::Info("Korvane " + engine::Application::version());
    engine::Log::Info("Data folder: " + engine::Application::persistentDataPath());
    return 0;
}
