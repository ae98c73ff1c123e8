/*
 * Pins the time arithmetic behind UI motion: Tween moves an elapsed time within its duration,
 * PageSlide turns a tween's progress into page offsets, and the fades move global values towards a
 * target. Time is passed in by hand, so the expected numbers can be computed on paper. Tweens and
 * slides are local to their test, but the fades are global and keep their values from one test to
 * the next.
 */
#include <gtest/gtest.h>

#include "ui/ui.h"

namespace {

Tween Looping(bool pingPong) {
    Tween t;
    // The loop flags are plain fields that survive Start, so they can be set before the first run.
    t.looping = 1;
    t.pingPong = pingPong ? 1 : 0;
    return t;
}

TEST(Tween, NewTweenIsFinishedWithProgressZero) {
    Tween t;
    EXPECT_TRUE(t.IsFinished());
    EXPECT_FLOAT_EQ(t.Progress(), 0.0f);
}

TEST(Tween, StartBelowEpsilonFinishesAtOnce) {
    struct Case {
        bool forward;
        float duration;
        float progress;
    };
    // A run without length has no elapsed / duration ratio, so its progress follows from the
    // direction: 1 forward, 0 backward. A duration of 1e-8 counts as none and is stored as exactly
    // 0.
    for (Case c : {Case{true, 0.0f, 1.0f}, Case{false, 0.0f, 0.0f}, Case{true, 1e-8f, 1.0f},
                   Case{false, 1e-8f, 0.0f}}) {
        Tween t;
        t.Start(c.forward, c.duration);
        EXPECT_TRUE(t.IsFinished());
        EXPECT_FLOAT_EQ(t.duration, 0.0f);
        EXPECT_FLOAT_EQ(t.Progress(), c.progress) << c.forward << " " << c.duration;
    }
}

TEST(Tween, RunsForwardAndBackwardAndStopsAtItsEnd) {
    Tween t;
    t.Start(true, 0.5f);
    t.Update(0.125f);
    EXPECT_FALSE(t.IsFinished());
    EXPECT_FLOAT_EQ(t.Progress(), 0.25f);
    // 0.125 + 1.0 would pass the end; elapsed is held at the duration of 0.5.
    t.Update(1.0f);
    EXPECT_TRUE(t.IsFinished());
    EXPECT_FLOAT_EQ(t.elapsed, 0.5f);
    EXPECT_FLOAT_EQ(t.Progress(), 1.0f);
    t.Update(1.0f); // a finished tween does not move
    EXPECT_FLOAT_EQ(t.elapsed, 0.5f);

    Tween back;
    back.Start(false, 0.5f);
    back.Update(0.125f);
    // A backward run falls from 1: 1 - 0.125 / 0.5 = 0.75.
    EXPECT_FLOAT_EQ(back.Progress(), 0.75f);
}

TEST(Tween, PingPongBouncesWithAHalfSecondPeriod) {
    Tween t = Looping(true);
    t.Start(true, 0.25f);
    // One way takes 0.25 s, so a step of 0.125 s is half a way. Eight steps make two full periods
    // and leave the tween at 0 for the overshoot checks.
    const float expected[] = {0.5f, 1.0f, 0.5f, 0.0f, 0.5f, 1.0f, 0.5f, 0.0f};
    for (float p : expected) {
        t.Update(0.125f);
        EXPECT_FALSE(t.IsFinished());
        EXPECT_NEAR(t.Progress(), p, 1e-6f);
    }
    // Overshoot past either end is reflected.
    t.Update(0.1f);
    EXPECT_NEAR(t.elapsed, 0.1f, 1e-6f);
    EXPECT_EQ(t.step, +1);
    // 0.1 + 0.2 = 0.3 passes the end by 0.05, so elapsed turns back to 0.25 - 0.05 = 0.2.
    t.Update(0.2f);
    EXPECT_NEAR(t.elapsed, 0.2f, 1e-6f);
    EXPECT_EQ(t.step, -1);
}

TEST(Tween, WrappingLoopKeepsTheOvershoot) {
    Tween t = Looping(false);
    t.Start(true, 1.0f);
    t.Update(0.7f);
    // 0.7 + 0.5 = 1.2 wraps to 0.2. Restarting from 0 instead would make the loop's period depend
    // on the frame times.
    t.Update(0.5f);
    EXPECT_NEAR(t.elapsed, 0.2f, 1e-6f);
    EXPECT_EQ(t.step, +1);
}

TEST(Tween, RestartingALoopingTweenReversesItsStep) {
    Tween t = Looping(true);
    t.Start(true, 0.25f); // forward was clear: step +1
    EXPECT_EQ(t.step, +1);
    t.Start(true, 0.25f); // forward was set: step -1
    EXPECT_EQ(t.step, -1);
    t.Update(0.1f); // runs below 0 and bounces
    // From 0 with step -1, 0.1 s leads to -0.1, which is reflected to 0.1.
    EXPECT_NEAR(t.elapsed, 0.1f, 1e-6f);
    EXPECT_EQ(t.step, +1);
}

TEST(Tween, SeekClampsAndSeekingToTheEndSetsForward) {
    Tween t;
    t.Start(false, 2.0f);
    // Seek takes a fraction of the duration, not seconds: 0.25 * 2 = 0.5. Fractions outside 0 to 1
    // are clamped, so 3.0 lands on the end and sets forward even though the run was started
    // backward.
    t.Seek(0.25f);
    EXPECT_FLOAT_EQ(t.elapsed, 0.5f);
    EXPECT_EQ(t.forward, 0);
    t.Seek(3.0f);
    EXPECT_FLOAT_EQ(t.elapsed, 2.0f);
    EXPECT_EQ(t.forward, 1);
    t.Seek(-1.0f);
    EXPECT_FLOAT_EQ(t.elapsed, 0.0f);
}

TEST(PageSlide, ReversingHalfWayContinuesFromThePicture) {
    PageSlide s;
    s.duration = 1.0f;
    s.Set(0, kSlideRest);
    s.Set(1, kSlideHigher);
    s.Update(0.3f);
    EXPECT_EQ(s.current, 0u);
    EXPECT_NEAR(s.Offset(0), -0.3f, 1e-6f);
    EXPECT_NEAR(s.Offset(1), 0.7f, 1e-6f);

    // A Set during a slide makes the old target the current page and starts the tween at 1 - 0.3 =
    // 0.7. The current page then stands at -0.7 and the new target at 1 - 0.7 = 0.3.
    s.Set(2, kSlideHigher);
    EXPECT_EQ(s.current, 1u);
    EXPECT_EQ(s.target, 2u);
    EXPECT_NEAR(s.tween.Progress(), 0.7f, 1e-6f);
    EXPECT_NEAR(s.Offset(1), -0.7f, 1e-6f);
    EXPECT_NEAR(s.Offset(2), 0.3f, 1e-6f);
    // A page that is neither current nor target is reported a full page away.
    EXPECT_FLOAT_EQ(s.Offset(0), -1.0f);

    // 0.7 + 0.3 reaches the end: the target becomes the current page and the direction returns to
    // rest.
    s.Update(0.3f);
    EXPECT_EQ(s.direction, kSlideRest);
    EXPECT_EQ(s.current, 2u);
    EXPECT_FLOAT_EQ(s.Offset(2), 0.0f);
}

TEST(PageSlide, LowerDirectionMovesPagesRight) {
    PageSlide s;
    s.duration = 1.0f;
    s.Set(3, kSlideRest);
    s.Set(2, kSlideLower);
    s.Update(0.25f);
    // The signs are the reverse of a higher slide: the current page sits at progress, the target
    // at progress - 1.
    EXPECT_NEAR(s.Offset(3), 0.25f, 1e-6f);
    EXPECT_NEAR(s.Offset(2), -0.75f, 1e-6f);
}

TEST(PageSlide, ANewSlideIsAtRestAndItsFirstSlideRunsItsWholeDuration) {
    PageSlide s;
    // Unlike a bare Tween, whose progress starts at 0. With the 1 - progress rule for a new Set, 1
    // lets the first slide begin at 0 and run its whole duration.
    EXPECT_FLOAT_EQ(s.tween.Progress(), 1.0f);
    EXPECT_FLOAT_EQ(s.Offset(0), 0.0f);
    s.duration = 1.0f;
    s.Set(1, kSlideHigher);
    EXPECT_EQ(s.direction, kSlideHigher);
    EXPECT_FLOAT_EQ(s.Offset(1), 1.0f);
    s.Update(0.5f);
    EXPECT_NEAR(s.Offset(0), -0.5f, 1e-6f);
}

TEST(PageSlide, JumpAndZeroDurationEndAtOnce) {
    PageSlide s;
    s.duration = 1.0f;
    s.Set(4, kSlideRest);
    EXPECT_EQ(s.current, 4u);
    EXPECT_EQ(s.direction, kSlideRest);
    EXPECT_FLOAT_EQ(s.Offset(4), 0.0f);
    EXPECT_FLOAT_EQ(s.Offset(3), -1.0f);

    PageSlide instant; // no duration: a direction is dropped
    instant.Set(1, kSlideHigher);
    EXPECT_EQ(instant.direction, kSlideRest);
    EXPECT_FLOAT_EQ(instant.Offset(1), 0.0f);
}

TEST(Fades, RestartContinuesFromTheShownValueAndZeroDurationJumps) {
    // A zero duration puts the global value at a known start, whatever an earlier test left there.
    FadeStartB(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(FadeValueB(), 1.0f);
    FadeStartB(0.0f, 1.0f);
    UpdateFades(0.5f);
    EXPECT_NEAR(FadeValueB(), 0.5f, 1e-6f);
    FadeStartB(0.0f, 0.5f); // from the value shown now
    EXPECT_NEAR(FadeValueB(), 0.5f, 1e-6f);
    // Half of the new 0.5 s run, from 0.5 towards 0, gives 0.25.
    UpdateFades(0.25f);
    EXPECT_NEAR(FadeValueB(), 0.25f, 1e-6f);
    UpdateFades(0.25f); // finishes: the value becomes the target
    EXPECT_FLOAT_EQ(FadeValueB(), 0.0f);

    FadeStartB(1.0f, 0.0f);
    EXPECT_FLOAT_EQ(FadeValueB(), 1.0f);
    // Starting fade B leaves A alone. This also needs A to be at 1 already, so a test in the same
    // program that moves A has to put it back.
    EXPECT_FLOAT_EQ(FadeValueA(), 1.0f);
}

} // namespace
