/*
 * Opens an SDL window with an OpenGL context, feeds its events to Input and the Runtime, and
 * places the picture in a content box inside the drawable. Create sets up the window, the context
 * and the token that stands for them; EarlyUpdate drains the event queue and then publishes the
 * box size through Screen. Pointer positions are turned from window units with y down into pixels
 * from the box's bottom-left corner. Render clears and swaps only while the current renderer does
 * not draw for this window.
 */
#include "engine/platform/SdlWindow.h"

#include "engine/platform/BoxPresent.h"

#include "engine/core/Log.h"
#include "engine/gfx/Screen.h"
#include "engine/input/Input.h"

#include <SDL.h>
#include <algorithm>
#include <cmath>
#include <epoxy/gl.h>

namespace Engine {

// Centres the largest box of the given width-to-height ratio in the drawable. 1920 x 1080 with
// aspect 0.5625 gives a width of 608 (607.5 rounded) and x = 656. An aspect of zero or less fills
// the whole drawable, and negative sizes count as zero.
ContentBox FitContent(int drawableWidth, int drawableHeight, float aspect) {
    ContentBox box{0, 0, std::max(0, drawableWidth), std::max(0, drawableHeight)};
    if (aspect <= 0 || box.width == 0 || box.height == 0)
        return box;
    // Too wide for the aspect: full height with bars at the sides. Otherwise the width stays full
    // and the bars lie above and below. The max keeps a very thin box at least one pixel across.
    if (float(box.width) > float(box.height) * aspect) {
        box.width = std::max(1, int(std::lround(float(box.height) * aspect)));
        box.x = (drawableWidth - box.width) / 2;
    } else {
        box.height = std::max(1, int(std::lround(float(box.width) / aspect)));
        box.y = (drawableHeight - box.height) / 2;
    }
    return box;
}

Result<std::unique_ptr<SdlWindow>> SdlWindow::Create(const WindowConfig& config) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return Error{std::string("cannot start SDL video: ") + SDL_GetError()};
    const Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI | (config.resizable ? SDL_WINDOW_RESIZABLE : 0);
    // Owned from here on, so a return with an error runs the destructor, which also gives back the
    // SDL subsystems.
    std::unique_ptr<SdlWindow> self(new SdlWindow());
    // The attributes must be set before the window exists (they choose its visual), so each
    // attempt opens a window of its own.
    auto open = [&](GlProfile profile) -> std::string {
        const bool es = profile == GlProfile::Es;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        self->window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        config.width, config.height, flags);
        if (!self->window)
            return std::string("cannot open a window: ") + SDL_GetError();
        self->glContext = SDL_GL_CreateContext(self->window);
        if (!self->glContext) {
            // The message is taken before the window is destroyed, as later SDL calls may replace
            // it.
            std::string error = std::string("cannot create an OpenGL context: ") + SDL_GetError();
            SDL_DestroyWindow(self->window);
            // Cleared so that neither the next attempt nor the destructor meets a destroyed
            // window.
            self->window = nullptr;
            return error;
        }
        return {};
    };
    // The OpenGL ES 3.0 dialect keeps the shaders identical on phones; desktop Mesa offers it.
    // Some drivers have no ES contexts: then a desktop core profile runs the same shaders.
    std::string error = config.profile == GlProfile::Es ? open(GlProfile::Es) : "";
    // Reached for a desktop request or after a failed ES attempt. The result replaces the ES
    // error, so Create fails only when the last attempt did.
    if (config.profile == GlProfile::Desktop || !error.empty())
        error = open(GlProfile::Desktop);
    if (!error.empty())
        return Error{error};
    // SDL_GL_CreateContext leaves the new context current, which the swap interval,
    // BoxPresenterFor and glGetString below rely on.
    SDL_GL_SetSwapInterval(1);
    self->presentBox = BoxPresenterFor(self->window);
    self->aspect = config.aspect;
    // The longer side gets 480 and the other follows the aspect: 0.5 gives 240 x 480, 2 gives 480
    // x 240.
    if (config.aspect > 0) // the smallest window whose text still reads
        SDL_SetWindowMinimumSize(self->window, int(std::lround(480 * std::min(1.0f, config.aspect))),
                                 int(std::lround(480 / std::max(1.0f, config.aspect))));
    // Surface hands this token out, and DrawnByRenderer uses it to ask whether the renderer draws
    // for this window.
    self->contextToken = std::make_shared<int>(0);
    self->dpi = config.dpi;
    if (self->dpi <= 0) {
        float diagonal = 0;
        const int display = SDL_GetWindowDisplayIndex(self->window);
        // The display's diagonal dpi is used, or 160 when the display is unknown, the query fails
        // or it reports nothing above zero.
        self->dpi = display >= 0 && SDL_GetDisplayDPI(display, &diagonal, nullptr, nullptr) == 0 && diagonal > 0 ? diagonal : 160;
    }
    self->UpdateScreen();
    Log::Info("SdlWindow", std::string("OpenGL ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)));
    return self;
}

SdlWindow::~SdlWindow() {
    // The renderer's GL objects live in this context: free them while it still exists.
    if (DrawnByRenderer())
        Renderer::Install(nullptr);
    contextToken.reset();
    // The context goes before its window; either may be null when Create gave up early.
    if (glContext)
        SDL_GL_DeleteContext(glContext);
    if (window)
        SDL_DestroyWindow(window);
    // Matches the SDL_InitSubSystem in Create; SDL counts these calls per subsystem.
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// In pixels, which on a high-dpi display can be more than the window's own units.
int SdlWindow::DrawableWidth() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return w;
}

int SdlWindow::DrawableHeight() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window, &w, &h);
    return h;
}

GlSurface SdlWindow::Surface() const {
    SDL_Window* w = window;
    const SdlWindow* self = this; // the surface's context dies with the window
    // The placement is worked out on each call instead of being stored, so it follows a resize or
    // a switch to full screen.
    return {[w] { SDL_GL_SwapWindow(w); }, contextToken,
            [self] {
                const ContentBox box = self->Content();
                return SurfacePlacement{self->DrawableWidth(), self->DrawableHeight(), box.x, box.y};
            },
            presentBox};
}

bool SdlWindow::DrawnByRenderer() const {
    // A renderer of another kind fails the cast and counts as not drawing here.
    const auto* gl = dynamic_cast<const GlRenderer*>(&Renderer::Current());
    return gl && gl->DrawsFor(contextToken);
}

void SdlWindow::UpdateScreen() const {
    // Screen gets the size of the box, not of the window, so the bars are no part of it.
    const ContentBox box = Content();
    Screen::Set(box.width, box.height, dpi);
}

namespace {

// Digits are mapped by offset, which needs them consecutive in both enums: SDLK_7 becomes Digit0 +
// 7. SDL places keypad 0 after keypad 9, so it has a case of its own.
Key ToKey(SDL_Keycode code) {
    if (code >= SDLK_0 && code <= SDLK_9)
        return Key(int(Key::Digit0) + int(code - SDLK_0));
    if (code >= SDLK_KP_1 && code <= SDLK_KP_9)
        return Key(int(Key::Digit1) + int(code - SDLK_KP_1));
    switch (code) {
    case SDLK_KP_0: return Key::Digit0;
    case SDLK_LEFT: return Key::Left;
    case SDLK_RIGHT: return Key::Right;
    case SDLK_UP: return Key::Up;
    case SDLK_DOWN: return Key::Down;
    case SDLK_a: return Key::A;
    case SDLK_d: return Key::D;
    case SDLK_f: return Key::F;
    case SDLK_s: return Key::S;
    case SDLK_w: return Key::W;
    case SDLK_z: return Key::Z;
    case SDLK_y: return Key::Y;
    // The unshifted keys count as well: on a US layout plus is shift and equals, and the question
    // mark is shift and slash.
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS: return Key::Plus;
    case SDLK_MINUS:
    case SDLK_KP_MINUS: return Key::Minus;
    case SDLK_QUESTION:
    case SDLK_SLASH: return Key::Question;
    case SDLK_F11: return Key::F11;
    default: return Key::Unknown;
    }
}

// Shift is part of + and ? on most layouts, so those two ignore it.
KeyPress ToKeyPress(const SDL_KeyboardEvent& e) {
    KeyPress press;
    press.key = ToKey(e.keysym.sym);
    press.repeat = e.repeat != 0;
    const Uint16 mod = e.keysym.mod;
    if ((mod & KMOD_SHIFT) && press.key != Key::Plus && press.key != Key::Question)
        press.mods |= KeyMod::Shift;
    // The GUI key (Command on a Mac) counts as Ctrl, so shortcuts work with either.
    if (mod & (KMOD_CTRL | KMOD_GUI))
        press.mods |= KeyMod::Ctrl;
    if (mod & KMOD_ALT)
        press.mods |= KeyMod::Alt;
    return press;
}

} // namespace

// Scales to pixels, flips y and takes off the box's origin. In a 400 x 300 window with an 800 x
// 600 drawable and a box at x = 100, y = 0, the point (100, 50) becomes (100, 500). Points over
// the bars fall outside the box and are not clamped.
Vec2 SdlWindow::ToScreen(float windowX, float windowY) const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window, &w, &h);
    // A window of zero size gets scale 1 instead of a division by zero.
    const float sx = w > 0 ? float(DrawableWidth()) / float(w) : 1, sy = h > 0 ? float(DrawableHeight()) / float(h) : 1;
    const ContentBox box = Content();
    return {windowX * sx - float(box.x), float(DrawableHeight() - box.y) - windowY * sy};
}

void SdlWindow::EarlyUpdate() {
    Runtime& rt = Runtime::Get();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT: rt.Quit(); break;
        case SDL_DROPFILE:
            if (e.drop.file) {
                // SDL leaves the string to the receiver to free. The copy lets that happen before
                // the handler runs, and also when there is none.
                const std::string file = e.drop.file;
                SDL_free(e.drop.file);
                if (onDropFile)
                    onDropFile(file);
            }
            break;
        case SDL_APP_WILLENTERBACKGROUND: rt.SetApplicationPaused(true); break;
        case SDL_APP_DIDENTERFOREGROUND: rt.SetApplicationPaused(false); break;
        case SDL_TEXTINPUT: Input::Instance().Type(e.text.text); break;
        case SDL_KEYDOWN:
            // Erase follows key repeat, while Submit, Back and the full-screen toggle take only
            // the first press of a held key.
            if (e.key.keysym.sym == SDLK_BACKSPACE)
                Input::Instance().Erase();
            else if ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && !e.key.repeat)
                Input::Instance().Submit();
            // SDLK_AC_BACK is how the Android back button arrives.
            if ((e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK) && !e.key.repeat) {
                Input::Instance().Back();
                if (onBack)
                    onBack();
            } else if (e.key.keysym.sym == SDLK_F11 && !e.key.repeat) {
                // The constant includes the bit of plain full screen, so the test for non-zero
                // holds in both modes.
                const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
                SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
            }
            // Runs after the special cases, so F11 both toggles full screen and reaches Input.
            // Keys that ToKey does not know are dropped.
            if (KeyPress press = ToKeyPress(e.key); press.key != Key::Unknown)
                Input::Instance().KeyDown(press);
            break;
        // The mouse is finger 0 (touches SDL turns into mouse events are skipped: they arrive
        // as fingers too); real fingers are 1 and up.
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Input::Instance().PointerDown(0, ToScreen(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEMOTION:
            // Motion counts only while the left button is held, so hovering sends no moves.
            if (e.motion.which != SDL_TOUCH_MOUSEID && (e.motion.state & SDL_BUTTON_LMASK))
                Input::Instance().PointerMove(0, ToScreen(float(e.motion.x), float(e.motion.y)));
            break;
        case SDL_MOUSEBUTTONUP:
            if (e.button.which != SDL_TOUCH_MOUSEID && e.button.button == SDL_BUTTON_LEFT)
                Input::Instance().PointerUp(0, ToScreen(float(e.button.x), float(e.button.y)));
            break;
        case SDL_MOUSEWHEEL: {
            int mx = 0, my = 0;
            SDL_GetMouseState(&mx, &my);
            Input::Instance().Scroll(e.wheel.preciseY, ToScreen(float(mx), float(my)));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const ContentBox box = Content();
            // Finger positions run from 0 to 1 across the window with y down. With an 800 x 600
            // drawable and a box at x = 100, y = 0, the touch (0.5, 0.25) becomes (300, 450).
            const Vec2 p{e.tfinger.x * float(DrawableWidth()) - float(box.x),
                         (1 - e.tfinger.y) * float(DrawableHeight()) - float(box.y)};
            // Id 0 becomes finger 1 and id 1005 becomes 6; the added 1 keeps touches clear of the
            // mouse's 0.
            const int finger = int(e.tfinger.fingerId % 1000) + 1;
            if (e.type == SDL_FINGERDOWN)
                Input::Instance().PointerDown(finger, p);
            else if (e.type == SDL_FINGERMOTION)
                Input::Instance().PointerMove(finger, p);
            else
                Input::Instance().PointerUp(finger, p);
            break;
        }
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: rt.Quit(); break;
            // Frames equal to the last are not presented again; an uncovered or resized window
            // needs one (a resize may change the bars alone, not the frame).
            case SDL_WINDOWEVENT_EXPOSED:
            case SDL_WINDOWEVENT_SHOWN:
            case SDL_WINDOWEVENT_SIZE_CHANGED: Renderer::RequestRedraw(); break;
            case SDL_WINDOWEVENT_MINIMIZED:
                minimised = true;
                rt.SetApplicationPaused(true);
                break;
            case SDL_WINDOWEVENT_RESTORED:
                // SDL also sends this event when a maximised window returns to its normal size;
                // the flag limits the resume to a pause made by minimising.
                if (minimised) {
                    minimised = false;
                    rt.SetApplicationPaused(false);
                }
                break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: rt.SetApplicationFocused(true); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: rt.SetApplicationFocused(false); break;
            default: break;
            }
            break;
        default: break;
        }
    }
    // Done after the queue is empty, so a resize handled above shows in Screen within the same
    // update.
    UpdateScreen();
}

void SdlWindow::Render() {
    // The renderer fills this window itself; a clear and swap here would put an empty picture in
    // place of its frame.
    if (DrawnByRenderer())
        return;
    // Covers the whole drawable, bars included, not just the content box.
    glViewport(0, 0, DrawableWidth(), DrawableHeight());
    glClearColor(clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    glClear(GL_COLOR_BUFFER_BIT);
    SDL_GL_SwapWindow(window);
}

} // namespace Engine
