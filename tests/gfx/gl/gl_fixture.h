#pragma once

// One hidden window with a GL 3.3 context and the renderer for every drawing test, plus the
// pixel formulas the programs are checked against.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "gfx/gfx.h"
#include "gfx/gfx_testing.h"
#include "gfx/gl/gl.h"
#include "platform/window/window.h"

constexpr uint32_t kTestWidth = 384; // canvas scale 0.2
constexpr uint32_t kTestHeight = 216;

class GlTest : public testing::Test {
public:
    static void SetUpTestSuite() { OpenWindow(kTestWidth, kTestHeight); }
    // A suite that needs another window size defines its own SetUpTestSuite calling this.
    static void OpenWindow(uint32_t width, uint32_t height) {
        s_width = width;
        s_height = height;
        WindowOptions o;
        o.width = width;
        o.height = height;
        o.resizable = false;
        s_window = Window::Create(o);
        if (!s_window) return;
        s_renderer = std::make_unique<GlRenderer>(s_window.get());
        if (!s_renderer->ok) return;
        CreateShaderPrograms(*s_renderer);
        s_renderer->Resize(width, height);
    }
    static void TearDownTestSuite() {
        if (s_renderer) DestroyShaderPrograms(*s_renderer);
        ClearTextureRegistry();
        s_renderer.reset();
        s_window.reset();
    }

protected:
    void SetUp() override {
        if (!s_window && getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no display";
        ASSERT_TRUE(s_window) << "no window";
        ASSERT_TRUE(s_renderer && s_renderer->ok) << "no GL 3.3 renderer";
        g_renderer = s_renderer.get();
        s_renderer->BeginFrame();
    }

    // Makes a program current with its clip at the whole canvas (F = 1 inside the window) and
    // its quad covering `rect`.
    Shader* Use(const char* name, const Rect& rect = {0, 0, 1920, 1080}) {
        Shader* s = s_renderer->UseShader(name);
        EXPECT_NE(s, nullptr) << name;
        if (s == nullptr) return nullptr;
        const Rect canvas = {0, 0, 1920, 1080};
        SetBounds(s, canvas, canvas);
        s->SetFloat("f_opacity", 1.0f);
        s->SetFloat("f_saturation", 1.0f);
        s->SetFloat("f_lightness", 1.0f);
        s->SetVec4("f_color", 1, 1, 1, 1);
        s->SetQuadMatrix(rect);
        return s;
    }
    void DrawAndReset() {
        s_renderer->Draw();
        s_renderer->ResetShader();
    }
    void Read() { m_pixels = s_renderer->ReadPixels(); }
    // Pixel (x, y) from the top left of the window, RGBA 0-255.
    std::array<int, 4> Px(int x, int y) const {
        size_t i = (size_t(y) * s_width + size_t(x)) * 4;
        return {m_pixels[i], m_pixels[i + 1], m_pixels[i + 2], m_pixels[i + 3]};
    }
    void ExpectRgb(int x, int y, float r, float g, float b, const char* what = "") {
        std::array<int, 4> p = Px(x, y);
        const int tol = 3;
        EXPECT_NEAR(p[0], r * 255.0f, tol) << what << " at " << x << "," << y;
        EXPECT_NEAR(p[1], g * 255.0f, tol) << what << " at " << x << "," << y;
        EXPECT_NEAR(p[2], b * 255.0f, tol) << what << " at " << x << "," << y;
    }
    static std::vector<float> Get(Shader* s, const char* name, size_t count) {
        std::vector<float> out(count);
        memcpy(out.data(), s->FindVariable(name), count * 4);
        return out;
    }

    static inline std::unique_ptr<Window> s_window;
    static inline std::unique_ptr<GlRenderer> s_renderer;
    static inline uint32_t s_width = kTestWidth;
    static inline uint32_t s_height = kTestHeight;
    std::vector<uint8_t> m_pixels;
};

// The pixel formulas, in window pixels with the origin at the top left.
namespace ref {
inline float sat(float x) {
    return x > 0.0f ? std::min(x, 1.0f) : 0.0f;
}
inline float ramp(float n, float d) {
    return d != 0.0f ? sat(n / d) : (n > 0.0f ? 1.0f : 0.0f);
}
inline float ss(float t) {
    return t * t * (3.0f - 2.0f * t);
}
inline float E(float e, float v) {
    return ss(sat((v - e + 0.8f) * 0.625f));
}
inline float e2(float e, float v) {
    return ss(sat((v - e + 0.1f) / 0.2f));
}
inline float lum(float r, float g, float b) {
    return 0.299f * r + 0.587f * g + 0.114f * b;
}
} // namespace ref
