#include <algorithm>
#include <cmath>

#include "ui/tween.h"

void Tween::Start(bool forwardArg, float durationArg) {
    // Reads the previous forward flag, so it must run before the next line overwrites it.
    if (looping) step = forward ? -1 : +1;
    forward = forwardArg ? 1 : 0;
    duration = durationArg >= kEpsilon ? durationArg : 0.0f;
    elapsed = 0.0f;
}

bool Tween::IsFinished() const {
    if (looping) return false;
    return duration - elapsed <= kEpsilon;
}

float Tween::Progress() const {
    float p = duration > kEpsilon ? elapsed / duration : 1.0f;
    // Elapsed time counts up for backward tweens too; only the result is mirrored. At 0.1 of 0.4
    // seconds, forward gives 0.25 and backward 0.75.
    if (!forward) p = 1.0f - p;
    return std::clamp(p, 0.0f, 1.0f);
}

void Tween::Update(float dt) {
    if (IsFinished()) return;
    float e = elapsed + static_cast<float>(step) * dt;
    if (step == +1) {
        if (e > duration) {
            if (looping && pingPong) {
                step = -1;
                // Overshoot is reflected: with duration 0.25, reaching 0.3 turns into 0.2 on the
                // way back.
                e = 2.0f * duration - e;
            } else if (looping) {
                e = e - duration;
            } else {
                e = duration;
            }
        }
    } else if (e < 0.0f) {
        if (looping && pingPong) {
            step = -step;
            e = -e;
        } else {
            e = 0.0f;
        }
    }
    // A very long dt can reflect past the opposite end, such as 0.6 with duration 0.25 giving
    // -0.1, which is held at 0.
    elapsed = std::clamp(e, 0.0f, duration);
}

void Tween::Seek(float fraction) {
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    elapsed = duration * fraction;
    // Seeking to the end also turns the tween forward, so that Progress reads 1 there and not 0.
    if (std::fabs(elapsed - duration) < kEpsilon) forward = 1;
}

void PageSlide::Set(uint32_t index, uint32_t directionArg) {
    float seek = 1.0f;
    if (directionArg == kSlideLower || directionArg == kSlideHigher) {
        current = target;
        // Reversing a slide at progress 0.3 resumes at 0.7 with the pages swapped, so neither page
        // jumps. At rest the progress is 1, and the new slide starts from 0. This must be read
        // before Start clears the elapsed time.
        seek = 1.0f - tween.Progress();
    } else {
        current = index;
    }
    target = index;
    tween.Start(true, duration);
    tween.Seek(seek);
    direction = duration > kEpsilon ? directionArg : kSlideRest;
}

void PageSlide::Update(float dt) {
    if (tween.IsFinished()) return;
    tween.Update(dt);
    if (tween.IsFinished()) {
        current = target;
        direction = kSlideRest;
    }
}

float PageSlide::Offset(uint32_t page) const {
    float p = tween.Progress();
    if (direction == kSlideRest) return page == target ? 0.0f : -1.0f;
    if (page == current && current != target) return direction == kSlideLower ? p : -p;
    if (page == target) return direction == kSlideLower ? -(1.0f - p) : 1.0f - p;
    return -1.0f;
}

namespace {

struct Fade {
    Tween tween;
    float from = 1.0f;
    float to = 1.0f;
};

Fade s_fadeA;
Fade s_fadeB;

float FadeValue(const Fade& fade) {
    if (fade.tween.IsFinished()) return fade.from;
    float p = fade.tween.Progress();
    return (1.0f - p) * fade.from + p * fade.to;
}

void FadeStart(Fade& fade, float target, float duration) {
    fade.from = FadeValue(fade);
    fade.to = target;
    if (duration <= kEpsilon) {
        // A tween already running may continue, since both ends now equal the target and every
        // blend yields it.
        fade.from = target;
        return;
    }
    fade.tween.Start(true, duration);
}

void FadeUpdate(Fade& fade, float dt) {
    if (fade.tween.IsFinished()) return;
    fade.tween.Update(dt);
    // FadeValue returns from once the tween has finished, so without this the value would fall
    // back to where the fade began.
    if (fade.tween.IsFinished()) fade.from = fade.to;
}

} // namespace

void FadeStartA(float target, float duration) {
    FadeStart(s_fadeA, target, duration);
}
float FadeValueA() {
    return FadeValue(s_fadeA);
}
void FadeStartB(float target, float duration) {
    FadeStart(s_fadeB, target, duration);
}
float FadeValueB() {
    return FadeValue(s_fadeB);
}

void UpdateFades(float dt) {
    FadeUpdate(s_fadeA, dt);
    FadeUpdate(s_fadeB, dt);
}
