/*
 * Owns the SDL window and its OpenGL ES 3 context, and turns SDL events into Input calls. Open
 * sets everything up or returns null with a logged reason, and the destructor undoes it.
 * PollEvents drains the event queue each frame and converts positions to drawable pixels with y
 * up, using the size UpdateSize keeps and also passes to Application. MapKey and the clipboard
 * helpers translate between SDL's and the engine's forms.
 */
#include "engine/backend/sdl/SdlWindow.h"

#include <SDL.h>

#include "engine/core/Application.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"

namespace engine::sdl {
namespace {

// Named keys go through the switch, and digits and function keys through the ranges after it.
// Anything else becomes KeyCode::None, which PollEvents still hands to Input.
KeyCode MapKey(SDL_Keycode key) {
    switch (key) {
        case SDLK_RETURN:
            return KeyCode::Return;
        case SDLK_KP_ENTER:
            return KeyCode::KeypadEnter;
        case SDLK_ESCAPE:
            return KeyCode::Escape;
        // The back button of a phone acts as Escape, so game code needs to handle one key only.
        case SDLK_AC_BACK:
            return KeyCode::Escape;
        case SDLK_BACKSPACE:
            return KeyCode::Backspace;
        case SDLK_DELETE:
            return KeyCode::Delete;
        case SDLK_TAB:
            return KeyCode::Tab;
        case SDLK_SPACE:
            return KeyCode::Space;
        case SDLK_LEFT:
            return KeyCode::LeftArrow;
        case SDLK_RIGHT:
            return KeyCode::RightArrow;
        case SDLK_UP:
            return KeyCode::UpArrow;
        case SDLK_DOWN:
            return KeyCode::DownArrow;
        case SDLK_HOME:
            return KeyCode::Home;
        case SDLK_END:
            return KeyCode::End;
        case SDLK_LSHIFT:
            return KeyCode::LeftShift;
        case SDLK_RSHIFT:
            return KeyCode::RightShift;
        case SDLK_LCTRL:
            return KeyCode::LeftControl;
        case SDLK_RCTRL:
            return KeyCode::RightControl;
        case SDLK_LALT:
            return KeyCode::LeftAlt;
        case SDLK_RALT:
            return KeyCode::RightAlt;
        case SDLK_a:
            return KeyCode::A;
        case SDLK_c:
            return KeyCode::C;
        case SDLK_v:
            return KeyCode::V;
        case SDLK_x:
            return KeyCode::X;
        case SDLK_z:
            return KeyCode::Z;
        case SDLK_k:
            return KeyCode::K;
        default:
            break;
    }
    // Works by offset, so KeyCode must keep Alpha0 to Alpha9 and F1 to F12 in unbroken order:
    // SDLK_3 is SDLK_0 + 3 and becomes Alpha0 + 3.
    if (key >= SDLK_0 && key <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (key - SDLK_0));
    if (key >= SDLK_F1 && key <= SDLK_F12) return static_cast<KeyCode>(static_cast<int>(KeyCode::F1) + (key - SDLK_F1));
    return KeyCode::None;
}

// SDL hands over an allocated string that the caller must free; a null result becomes empty text,
// and SDL_free accepts null.
std::string GetClipboard() {
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

void SetClipboard(const std::string& text) { SDL_SetClipboardText(text.c_str()); }

}  // namespace

std::unique_ptr<Window> Window::Open(const WindowOptions& options, std::string* error) {
    // Logs the reason, copies it to the caller's string if one was given, and yields the null
    // window that Open returns. It reads SDL_GetError, so it has to run before other SDL calls
    // replace that message.
    auto fail = [&](const std::string& what) -> std::unique_ptr<Window> {
        std::string why = what + ": " + SDL_GetError();
        Log::Error("sdl", "Window: " + why);
        if (error) *error = why;
        return nullptr;
    };
    // Touch screens give finger events; the mouse stays a mouse and becomes one touch in Input.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // SDL counts subsystem starts, so each success here needs one matching SDL_QuitSubSystem: in
    // the destructor once a window exists, or by hand when creating it fails.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail("SDL video could not start");
    // GL attributes only affect windows and contexts created afterwards, so they are all set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);

    std::unique_ptr<Window> window(new Window());
    // With high DPI allowed, the drawable can have more pixels than the window has points, which
    // is why UpdateSize and PollEvents keep the two sizes apart.
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    window->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                       options.width, options.height, flags);
    // The destructor skips its SDL shutdown when window_ is null, so the subsystems are stopped
    // here instead.
    if (!window->window_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail("window could not be created");
    }
    window->context_ = SDL_GL_CreateContext(window->window_);
    if (!window->context_) {
        // The message is taken while the SDL error is still the context's; on return the
        // destructor of `window` destroys the SDL window and stops the subsystems.
        auto failed = fail("OpenGL ES 3.0 context could not be created");
        return failed;
    }
    // The swap interval set by SetVsync applies to the current context, so this has to come first.
    SDL_GL_MakeCurrent(window->window_, window->context_);
    window->SetVsync(options.vsync);
    window->UpdateSize();
    Input::InstallClipboard({&GetClipboard, &SetClipboard});
    // SDL_TEXTINPUT events, which PollEvents passes on as typed text, arrive only while text input
    // is started.
    SDL_StartTextInput();
    return window;
}

// Tears down in reverse: the clipboard functions that call SDL are replaced first, then the
// context goes before the window it was made for, and the subsystems stop last.
Window::~Window() {
    Input::InstallClipboard({});
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) {
        SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }
}

void Window::SetSize(int width, int height) {
    SDL_SetWindowSize(window_, width, height);
    // Refreshes the stored size at once, without waiting for the resize event to come through
    // PollEvents.
    UpdateSize();
}

// Takes the size in drawable pixels, not window points, and keeps Application's screen size equal
// to it.
void Window::UpdateSize() {
    SDL_GL_GetDrawableSize(window_, &width_, &height_);
    Application::SetScreenSize(width_, height_);
}

void Window::SetVsync(bool on) {
    // Holds what was asked for, even if the driver refuses. A refusal is only logged when turning
    // vsync on, and the window keeps working without it.
    vsync_ = on;
    if (SDL_GL_SetSwapInterval(on ? 1 : 0) != 0 && on)
        Log::Warning("sdl", std::string("Window: no vsync: ") + SDL_GetError());
}

bool Window::PollEvents() {
    int windowW = 1, windowH = 1;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    // Events come in window points with y down; the game wants drawable pixels with y up.
    auto toPixels = [&](float x, float y) {
        // With an 800x600 point window and a 1600x1200 drawable, both scales are 2, so the point
        // (100, 50) becomes (200, 1200 - 100) = (200, 1100). The max keeps a zero-sized window
        // from dividing by zero.
        float sx = static_cast<float>(width_) / std::max(1, windowW);
        float sy = static_cast<float>(height_) / std::max(1, windowH);
        return Vector2(x * sx, static_cast<float>(height_) - y * sy);
    };
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
            case SDL_QUIT:
                // Stays set, so every later call returns false as well; the rest of the queue is
                // still handled in this call.
                quit_ = true;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED)
                    UpdateSize();
                break;
            case SDL_MOUSEMOTION:
                // Drops mouse events SDL makes up from touches, since the finger events already
                // report them and a tap would count twice.
                if (event.motion.which != SDL_TOUCH_MOUSEID)
                    Input::MouseMove(toPixels(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.which == SDL_TOUCH_MOUSEID) break;
                // Left is 0 and right is 1; the middle button and any extra ones share 2.
                int button = event.button.button == SDL_BUTTON_LEFT    ? 0
                             : event.button.button == SDL_BUTTON_RIGHT ? 1
                                                                       : 2;
                Input::MouseButton(button, event.type == SDL_MOUSEBUTTONDOWN,
                                   toPixels(static_cast<float>(event.button.x), static_cast<float>(event.button.y)));
                break;
            }
            case SDL_MOUSEWHEEL:
                Input::MouseWheel(Vector2(static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)));
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                // Finger coordinates are normalised to the window.
                Vector2 p(event.tfinger.x * width_, (1.0f - event.tfinger.y) * height_);
                // SDL's finger id is 64 bits wide; keeping the low 31 makes it fit an int and
                // never negative. Down, move and up of one finger get the same id, so Input can
                // follow it.
                int id = static_cast<int>(event.tfinger.fingerId & 0x7FFFFFFF);
                if (event.type == SDL_FINGERDOWN)
                    Input::FingerDown(id, p);
                else if (event.type == SDL_FINGERMOTION)
                    Input::FingerMove(id, p);
                else
                    Input::FingerUp(id, p);
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP:
                // Held keys send further key-down events marked as repeats; these go to KeyRepeat
                // so that Key sees only real presses and releases.
                if (event.key.repeat)
                    Input::KeyRepeat(MapKey(event.key.keysym.sym));
                else
                    Input::Key(MapKey(event.key.keysym.sym), event.type == SDL_KEYDOWN);
                break;
            case SDL_TEXTINPUT:
                // Typed characters come from here as UTF-8, with layout and modifiers applied,
                // while MapKey covers keys as buttons.
                Input::Text(event.text.text);
                break;
            default:
                break;
        }
    }
    return !quit_;
}

void Window::SwapBuffers() { SDL_GL_SwapWindow(window_); }

}  // namespace engine::sdl
