#pragma once

// Tweens, page slides and the two screen fades: the animation steps every widget and screen
// advances by the frame period.

#include <cstdint>

// Single-precision epsilon; every "has this animation finished" test compares against it.
constexpr float kEpsilon = 1.1920929e-7f;

struct Tween {
    uint8_t forward = 0;  // progress is elapsed/duration when set, 1 - that when clear
    uint8_t looping = 0;  // never finishes; wraps or bounces at its ends
    uint8_t pingPong = 0; // with looping: bounce instead of wrapping
    int32_t step = +1;    // sign with which time is added to elapsed
    float duration = 0.0f;
    float elapsed = 0.0f;

    void Start(bool forward, float duration);
    [[nodiscard]] bool IsFinished() const;
    [[nodiscard]] float Progress() const;
    void Update(float dt);
    void Seek(float fraction);
};

constexpr uint32_t kSlideRest = 0;
constexpr uint32_t kSlideLower = 2;  // towards a lower index (to the left)
constexpr uint32_t kSlideHigher = 3; // towards a higher index (to the right)

struct PageSlide {
    uint32_t current = 0; // the page sliding out; equal to target at rest
    uint32_t target = 0;  // the page sliding in
    uint32_t direction = kSlideRest;
    float duration = 0.0f;
    // At rest from the start, as after a jump, so that the first slide runs its whole duration.
    Tween tween{.forward = 1};

    void Set(uint32_t index, uint32_t direction);
    void Update(float dt);
    // -1..1 offset of a page in widths of the area; -1 for pages not involved.
    [[nodiscard]] float Offset(uint32_t page) const;
};

// Fade A is the opacity of the whole picture, fade B its saturation.
void FadeStartA(float target, float duration);
float FadeValueA();
void FadeStartB(float target, float duration);
float FadeValueB();
// Advances both fades (called by UpdateMenus).
void UpdateFades(float dt);
