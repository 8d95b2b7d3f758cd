/*
 * Gives tests an isolated engine: a temporary data folder, captured log lines and static services
 * reset around each test. The log sink may be called from other threads, so the captured lines sit
 * behind a mutex that every reader takes too. Folder and capture are fixture members and outlive
 * TearDown's reset.
 */
#include "TestSupport.h"

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <random>

#include "engine/core/Application.h"
#include "engine/core/Dispatcher.h"
#include "engine/input/Input.h"
#include "engine/ui/EventSystem.h"
#include "engine/core/FrameLoop.h"
#include "engine/core/Localization.h"
#include "engine/core/Random.h"
#include "engine/core/SceneManager.h"
#include "engine/core/StaticServices.h"

namespace testing_support {

std::string FixturePath(std::string_view relative) {
    return std::string(KORVANE_FIXTURES) + "/" + std::string(relative);
}

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("korvane-test-" + std::to_string(rd()));
        std::error_code ec;
        // True only when the folder was newly made, so a name already taken leads to another
        // number and test processes running side by side don't share one.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate.string();
            return;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports a failed removal without throwing out of the destructor.
    std::filesystem::remove_all(path_, ec);
}

struct LogCapture::Impl {
    mutable std::mutex mutex;
    std::vector<Line> lines;
};

LogCapture::LogCapture() : impl_(new Impl) {
    // The sink holds the Impl pointer rather than `this`, and copies tag and text because the
    // views need not outlive the call. Lines are not passed on to the previous sink.
    previous_ =
        engine::Log::SetSink([impl = impl_](engine::LogLevel level, std::string_view tag, std::string_view text) {
            std::lock_guard lock(impl->mutex);
            impl->lines.push_back({level, std::string(tag), std::string(text)});
        });
}

LogCapture::~LogCapture() {
    // The old sink goes back before the Impl is freed, as the capturing one writes into it. Nested
    // captures must therefore end in reverse order.
    engine::Log::SetSink(std::move(previous_));
    delete impl_;
}

std::vector<LogCapture::Line> LogCapture::lines() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->lines;
}

// Matches a case-sensitive part of a single line, among those since the last Clear.
bool LogCapture::Contains(std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& line : impl_->lines)
        if (line.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(engine::LogLevel level, std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& line : impl_->lines)
        if (line.level == level && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

bool LogCapture::Contains(engine::LogLevel level, std::string_view tag, std::string_view fragment) const {
    std::lock_guard lock(impl_->mutex);
    for (const auto& line : impl_->lines)
        if (line.level == level && line.tag == tag && line.text.find(fragment) != std::string::npos) return true;
    return false;
}

std::size_t LogCapture::Count(engine::LogLevel level) const {
    std::lock_guard lock(impl_->mutex);
    std::size_t n = 0;
    // Each comparison adds 0 or 1: three lines, two of them at `level`, give 2. Higher or lower
    // levels don't count.
    for (const auto& line : impl_->lines) n += line.level == level;
    return n;
}

void LogCapture::Clear() {
    std::lock_guard lock(impl_->mutex);
    impl_->lines.clear();
}

void EngineTest::BuildScene(const std::string& name, std::function<void(const engine::Scene&)> builder) {
    engine::SceneManager::RegisterScene(name, std::move(builder));
    engine::SceneManager::LoadScene(name);
    Step();
}

void EngineTest::SetUp() {
    engine::StaticServices::ResetAll();
    // Set after the reset, so the reset can't undo it.
    engine::Application::SetPersistentDataPath(data_.path());
}

void EngineTest::TearDown() { engine::StaticServices::ResetAll(); }

}  // namespace testing_support
