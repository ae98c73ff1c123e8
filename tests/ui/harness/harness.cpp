#include <cmath>
#include <cstring>
#include <limits>

#include "gfx/gfx_testing.h"
#include "platform/platform.h"
#include "screens/screens.h"
#include "tests/ui/harness/harness.h"
#include "ui/ui_testing.h"

// ---- recording renderer ----

float DrawRecord::F(const std::string& name) const {
    auto it = constants.find(name);
    // NaN compares unequal to everything, so a check on a constant that was not set fails instead
    // of passing on a default of 0.
    if (it == constants.end() || it->second.empty()) return std::numeric_limits<float>::quiet_NaN();
    return it->second[0];
}

Vec2 DrawRecord::P(const std::string& name) const {
    auto it = constants.find(name);
    if (it == constants.end() || it->second.size() < 2) return {NAN, NAN};
    return {it->second[0], it->second[1]};
}

Rect DrawRecord::R(const std::string& name) const {
    auto it = constants.find(name);
    if (it == constants.end() || it->second.size() < 4) return {NAN, NAN, NAN, NAN};
    const std::vector<float>& v = it->second;
    return {v[0], v[1], v[2], v[3]};
}

Color DrawRecord::C(const std::string& name) const {
    // Reads through R, so a colour needs four floats and is all NaN without them; width and height
    // carry blue and alpha.
    Rect r = R(name);
    return {r.x, r.y, r.width, r.height};
}

// Tells a constant set for this draw from one left over from an earlier draw, which also appears
// in constants.
bool DrawRecord::SetNow(const std::string& name) const {
    for (const std::string& n : setSinceLastDraw) {
        if (n == name) return true;
    }
    return false;
}

void RecordingShader::Keep(const char* name, std::vector<float> values) {
    // A name the program does not declare is left out, so reading it from a record gives NaN.
    if (name == nullptr || FindVariableInfo(name) == nullptr) return;
    m_values[name] = std::move(values);
    m_set.push_back(name);
}

void RecordingShader::SetFloats(const char* name, uint32_t count, const float* values) {
    // A null array is not copied, but the base class still gets the call.
    if (values != nullptr) Keep(name, std::vector<float>(values, values + count));
    Shader::SetFloats(name, count, values);
}

void RecordingShader::SetTexture(Texture* texture, const Rect& source) {
    Shader::SetTexture(texture, source);
    // The source is kept only if the base class took the texture, so that it belongs to the one
    // bound.
    if (GetTexture() == texture) m_source = source;
}

void RecordingShader::SetVec4(const char* name, const float values[4]) {
    if (values != nullptr) Keep(name, {values[0], values[1], values[2], values[3]});
    Shader::SetVec4(name, values);
}

void RecordingShader::SetRect(const char* name, const Rect& rect) {
    Keep(name, {rect.x, rect.y, rect.width, rect.height});
    Shader::SetRect(name, rect);
}

void RecordingShader::SetSize(const char* name, Vec2 size) {
    Keep(name, {size.x, size.y});
    Shader::SetSize(name, size);
}

void RecordingShader::SetPoint(const char* name, Vec2 point) {
    Keep(name, {point.x, point.y});
    Shader::SetPoint(name, point);
}

void RecordingShader::SetFloat(const char* name, float value) {
    Keep(name, {value});
    Shader::SetFloat(name, value);
}

void RecordingShader::SetQuadMatrix(const Rect& rect) {
    m_quad = rect;
    Shader::SetQuadMatrix(rect);
}

DrawRecord RecordingShader::Snapshot() {
    DrawRecord r;
    r.program = Name();
    r.quad = m_quad;
    r.constants = m_values;
    // The swap empties m_set for the next draw. The values are copied instead, because constants
    // last from one draw to the next.
    r.setSinceLastDraw.swap(m_set);
    r.texture = GetTexture();
    if (r.texture != nullptr) r.source = m_source;
    return r;
}

void RecordingRenderer::Draw() {
    // With no current program, or one of another class, the cast gives null and nothing is
    // recorded.
    if (auto* s = dynamic_cast<RecordingShader*>(currentProgram)) draws.push_back(s->Snapshot());
}

std::unique_ptr<Shader> RecordingRenderer::CreateShader(const ShaderProgramDef& def) {
    return std::make_unique<RecordingShader>(def);
}

std::unique_ptr<Texture> RecordingRenderer::CreateTexture(uint32_t textureFlags) {
    return std::make_unique<CpuTexture>(textureFlags);
}

std::vector<DrawRecord> RecordingRenderer::Of(const std::string& program) const {
    std::vector<DrawRecord> out;
    for (const DrawRecord& d : draws) {
        if (d.program == program) out.push_back(d);
    }
    return out;
}

// ---- CPU textures ----

void CpuTexture::Update(uint32_t width, uint32_t height, const void* data) {
    const uint32_t bpp = BytesPerPixel();
    if (bpp == 0 || bpp == 3) return; // no GPU format: stays without a picture
    m_width = width;
    m_height = height;
    // Widened before multiplying, so a large picture cannot overflow 32 bits.
    const size_t bytes = size_t(width) * height * bpp;
    if (data != nullptr) {
        const auto* p = static_cast<const uint8_t*>(data);
        pixels.assign(p, p + bytes);
    } else {
        // Without data the picture is zero-filled, so it has its size and readable pixels.
        pixels.assign(bytes, 0);
    }
    ++updates;
}

// Null outside the picture or before a successful Update. Rows follow each other without padding:
// at 4 bytes a pixel and a width of 10, pixel (3, 2) is at byte (2 * 10 + 3) * 4 = 92.
const uint8_t* CpuTexture::Pixel(uint32_t x, uint32_t y) const {
    if (x >= m_width || y >= m_height || pixels.empty()) return nullptr;
    return pixels.data() + (size_t(y) * m_width + x) * BytesPerPixel();
}

// ---- demo data ----

bool LoadDemoArchive() {
    // Only success is remembered, so a failed load is tried again at the next call.
    static bool s_loaded = false;
    if (s_loaded) return true;
    const PlatformBlob a = GetBlob(1024), b = GetBlob(1025);
    if (a.data == nullptr || b.data == nullptr) return false;
    BuildArchiveIndex(a.data, a.size, b.data, b.size);
    SetDataReader(nullptr);
    ClearFontRegistry();
    LoadFonts();
    // A font without glyphs counts as a failed load.
    s_loaded = FindFont("static") != nullptr && !FindFont("static")->glyphs.empty();
    return s_loaded;
}

void LoadDemoImages(std::span<const ImageDef> images) {
    for (const ImageDef& def : images) {
        // Loaded one at a time so that pictures already registered are skipped; fixtures ask for
        // the same list before each test.
        if (FindTexture(def.id) == nullptr) LoadTextures(std::span<const ImageDef>(&def, 1));
    }
}

std::span<const ImageDef> WidgetImages() {
    // Static because the returned span does not own the array.
    static const ImageDef s_images[] = {
        {225, "images\\%s.png", "guns"},
        {481, "images\\%s.png", "arrows"},
        {481, "images\\%s.png", "windows.icons"},
        {481, "images\\%s.png", "clouds"},
        {225, "images\\%s.png", "rulf"},
        {225, "images\\%s.png", "mirra"},
        {225, "images\\%s.png", "rulf_mirra"},
        {225, "images\\%s.png", "mirra_rulf"},
        {225, "images\\%s.png", "rulf_head"},
        {225, "images\\%s.png", "mirra_head"},
        {225, "images\\%s.png", "rulf_mirra_head"},
        {225, "images\\%s.png", "rulf_mirra_head2"},
    };
    return s_images;
}

// ---- front-end state ----

FooterHintKeys FooterKeys() {
    FooterHintKeys keys;
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = MenuFooter().current[i].key;
    return keys;
}

void ResetFrontEnd() {
    ResetMenusForTest();
    SetPointerRepeatStop(nullptr);
    FadeStartA(1.0f, 0.0f);
    FadeStartB(1.0f, 0.0f);
    UpdateFades(1.0f); // a fade still running finishes at 1
    g_framePeriod = 1.0f / 60.0f;
    g_settings = DefaultSettings();
    SetTestLanguage(0);
}

bool StartFrontEnd() {
    ResetFrontEnd();
    ClearTextureRegistry();
    if (!LoadDemoArchive()) return false;
    return CreateMenus() == 0;
}

void SetTestLanguage(int language) {
    g_chosenLanguage = language;
}

// ---- test screens ----

void TestScreen::Add(Widget* widget, const Rect& rect) {
    // The widget is borrowed and must outlive its use by the screen.
    m_widgets[widget->id] = {widget, rect};
    m_widgetIds.push_back(widget->id);
}

void TestScreen::Layout(uint32_t widgetId, WidgetLayout& layout) {
    auto it = m_widgets.find(widgetId);
    // An unknown id leaves the caller's rectangle as it was.
    if (it != m_widgets.end()) layout.rect = it->second.second;
}

Widget* TestScreen::GetWidget(uint32_t widgetId) {
    auto it = m_widgets.find(widgetId);
    return it == m_widgets.end() ? nullptr : it->second.first;
}

bool TestScreen::OnPointer(Vec2 point, bool isButtonEvent, bool buttonDown, bool handled) {
    // Only a press that nobody has handled is tested; anything else passes the handled flag on
    // unchanged.
    if (handled || !isButtonEvent || !buttonDown) return handled;
    uint32_t part = 0;
    const uint32_t widget = HitTestWidgets(this, m_widgetIds, point, part);
    // Misses are recorded too, as kNoWidget with part 0.
    hits.push_back({widget, widget != kNoWidget ? part : 0});
    return widget != kNoWidget;
}

TestScreen* InstallTestScreen(MenuId id) {
    auto screen = std::make_unique<TestScreen>(id);
    // Taken before the move, which leaves the unique_ptr null. The menus own the screen from then
    // on.
    TestScreen* raw = screen.get();
    InstallMenu(id, std::move(screen));
    return raw;
}

// ---- driver ----

void SetFramePeriod(float seconds) {
    g_framePeriod = seconds;
}

// UpdateMenus stands first in the condition so that it still runs after a frame has asked to quit;
// the other way round, the remaining frames would be skipped.
bool RunFrames(int n) {
    bool quit = false;
    for (int i = 0; i < n; ++i)
        quit = UpdateMenus() || quit;
    return quit;
}

bool RunSeconds(float seconds) {
    // Rounded, because a quotient such as 0.5 s over 1/60 s may fall just under 30 and would be
    // cut to 29.
    return RunFrames(int(std::lround(seconds / g_framePeriod)));
}

void Press(MenuAction action, uint32_t scanCode) {
    SendMenuAction(action, true, scanCode);
}

void Release(MenuAction action, uint32_t scanCode) {
    SendMenuAction(action, false, scanCode);
}

void ClickAt(Vec2 point) {
    SendMenuPointer(point, true, true);
    SendMenuPointer(point, true, false);
}

// Asks the menu for the layout at the time of the call, so a click lands where the widget is now.
Vec2 WidgetCentre(MenuId menu, uint32_t widgetId) {
    WidgetLayout layout(menu);
    LayoutMenuWidget(menu, widgetId, layout);
    return {layout.rect.x + layout.rect.width / 2.0f, layout.rect.y + layout.rect.height / 2.0f};
}

void ClickWidget(MenuId menu, uint32_t widgetId) {
    ClickAt(WidgetCentre(menu, widgetId));
}

// ---- probes ----

MenuId CurrentScreen() {
    return CurrentMenuId();
}

MenuId PreviousScreen() {
    return PreviousMenuId();
}

uint32_t FocusOf(MenuId menu) {
    Menu* m = GetMenu(menu);
    // A menu that does not exist reads the same as one without focus.
    return m != nullptr ? m->GetFocus() : kNoWidget;
}

// A reference to the live settings: tests write through it, and ResetFrontEnd restores the
// defaults.
SettingsRecord& Settings() {
    return g_settings;
}

float FadeOpacity() {
    return FadeValueA();
}

float FadeSaturation() {
    return FadeValueB();
}

// ---- fixture ----

void UiTest::SetUp() {
    ResetFrontEnd();
    m_renderer = std::make_unique<RecordingRenderer>();
    m_renderer->Resize(1920, 1080);
    CreateShaderPrograms(*m_renderer);
    g_renderer = m_renderer.get();
}

void UiTest::TearDown() {
    ResetFrontEnd();
    // The programs go while their renderer still exists, and the global pointer is cleared before
    // the renderer is freed.
    DestroyShaderPrograms(*m_renderer);
    g_renderer = nullptr;
    m_renderer.reset();
}

void UiTest::ResizeWindow(uint32_t width, uint32_t height) {
    m_renderer->Resize(width, height);
}

// Calls the widget directly, without the menus or BeginFrame. The list is returned as a copy, so a
// later draw does not change it.
std::vector<DrawRecord> UiTest::DrawWidget(Widget& widget, const WidgetLayout& layout) {
    m_renderer->draws.clear();
    widget.Draw(layout, true);
    return m_renderer->draws;
}

std::vector<DrawRecord> UiTest::DrawFrame() {
    m_renderer->draws.clear();
    m_renderer->BeginFrame();
    DrawMenus();
    return m_renderer->draws;
}

void WidgetTest::SetUp() {
    UiTest::SetUp();
    // A failed ASSERT leaves only this function: a derived SetUp carries on after it, and the test
    // body is then not run.
    ASSERT_TRUE(LoadDemoArchive()) << "the demo blobs are not linked in";
    LoadDemoImages(WidgetImages());
}
