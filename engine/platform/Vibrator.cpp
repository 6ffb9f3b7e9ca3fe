/*
 * Carries out vibration requests as log lines on the desktop, as recorded text in the fake and as
 * Java calls on Android. CreateDeviceVibrator chooses between desktop and Android at compile time.
 * The Android methods share WithVibrator, which looks the system service up afresh for each call,
 * so no Java reference is kept between calls.
 */
#include "engine/platform/Vibrator.h"

#include "engine/core/Log.h"

#ifdef __ANDROID__
#include <SDL_system.h>
#include <jni.h>
#endif

namespace Engine {

namespace {

// Joins the durations with commas: {0, 100, 50} gives "[0,100,50]" and an empty pattern "[]".
std::string PatternText(const std::vector<int64_t>& pattern) {
    std::string text = "[";
    for (size_t i = 0; i < pattern.size(); ++i)
        text += (i ? "," : "") + std::to_string(pattern[i]);
    return text + "]";
}

} // namespace

void DesktopVibrator::Vibrate(int64_t milliseconds) { Log::Info("Vibrator", "vibrate " + std::to_string(milliseconds) + " ms"); }

void DesktopVibrator::VibratePattern(const std::vector<int64_t>& pattern, int repeat) {
    Log::Info("Vibrator", "vibrate pattern " + PatternText(pattern) + " repeat " + std::to_string(repeat));
}

void DesktopVibrator::Cancel() { Log::Info("Vibrator", "cancel"); }

void DesktopVibrator::VibrateDefault() { Log::Info("Vibrator", "vibrate (default)"); }

void FakeVibrator::VibratePattern(const std::vector<int64_t>& pattern, int repeat) {
    calls.push_back("VibratePattern(" + PatternText(pattern) + "," + std::to_string(repeat) + ")");
}

#ifdef __ANDROID__

namespace {

// Runs call(env, vibrator, vibratorClass) inside a local frame, so every local reference made
// on the way (the activity SDL hands out included) is freed, and swallows a Java exception
// (no permission, no service) so it never reaches SDL's next JNI call.
template <class F>
void WithVibrator(const char* what, F&& call) {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    if (!env || env->PushLocalFrame(16) != 0)
        return;
    // JNI forbids most calls while an exception is pending, so each step below checks this before
    // the next one runs.
    auto failed = [env] { return env->ExceptionCheck() == JNI_TRUE; };
    auto activity = static_cast<jobject>(SDL_AndroidGetActivity());
    if (activity && !failed()) {
        jclass contextClass = env->GetObjectClass(activity);
        jmethodID getService = env->GetMethodID(contextClass, "getSystemService", "(Ljava/lang/String;)Ljava/lang/Object;");
        // A failed getSystemService lookup leaves an exception pending; name then stays null, and
        // so does service.
        jstring name = failed() ? nullptr : env->NewStringUTF("vibrator");
        jobject service = name && !failed() ? env->CallObjectMethod(activity, getService, name) : nullptr;
        if (service && !failed())
            call(env, service, env->GetObjectClass(service));
    }
    // Runs after call as well, so the callbacks can simply return when a method lookup or an
    // allocation fails and leave the exception to be cleared here.
    if (failed()) {
        env->ExceptionClear();
        Log::Warning("Vibrator", std::string(what) + " failed in Java");
    }
    // Null means that no reference is carried out of the frame.
    env->PopLocalFrame(nullptr);
}

} // namespace

void AndroidVibrator::Vibrate(int64_t milliseconds) {
    WithVibrator("vibrate", [&](JNIEnv* env, jobject vibrator, jclass type) {
        if (jmethodID m = env->GetMethodID(type, "vibrate", "(J)V"))
            env->CallVoidMethod(vibrator, m, static_cast<jlong>(milliseconds));
    });
}

void AndroidVibrator::VibratePattern(const std::vector<int64_t>& pattern, int repeat) {
    WithVibrator("vibrate pattern", [&](JNIEnv* env, jobject vibrator, jclass type) {
        // Java's vibrate is overloaded; this signature selects the version taking a long array and
        // an int.
        jmethodID m = env->GetMethodID(type, "vibrate", "([JI)V");
        if (!m)
            return;
        // Copied into jlong elements because SetLongArrayRegion reads from a jlong pointer.
        const std::vector<jlong> values(pattern.begin(), pattern.end());
        jlongArray array = env->NewLongArray(static_cast<jsize>(values.size()));
        if (!array)
            return;
        env->SetLongArrayRegion(array, 0, static_cast<jsize>(values.size()), values.data());
        env->CallVoidMethod(vibrator, m, array, static_cast<jint>(repeat));
    });
}

void AndroidVibrator::Cancel() {
    WithVibrator("cancel", [](JNIEnv* env, jobject vibrator, jclass type) {
        if (jmethodID m = env->GetMethodID(type, "cancel", "()V"))
            env->CallVoidMethod(vibrator, m);
    });
}

// Answers false whenever the service, the method or the call fails, since has changes only on a
// completed call.
bool AndroidVibrator::HasVibrator() const {
    bool has = false;
    WithVibrator("hasVibrator", [&](JNIEnv* env, jobject vibrator, jclass type) {
        // The exception check matters because the result of a Java call that threw is not
        // meaningful.
        if (jmethodID m = env->GetMethodID(type, "hasVibrator", "()Z"))
            has = env->CallBooleanMethod(vibrator, m) == JNI_TRUE && env->ExceptionCheck() == JNI_FALSE;
    });
    return has;
}

std::unique_ptr<Vibrator> CreateDeviceVibrator() { return std::make_unique<AndroidVibrator>(); }

#else

std::unique_ptr<Vibrator> CreateDeviceVibrator() { return std::make_unique<DesktopVibrator>(); }

#endif

} // namespace Engine
