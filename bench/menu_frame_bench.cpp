// One frame of the front end at rest on game select (with the background layer and the
// footer): UpdateMenus and DrawMenus on the recording renderer, which stands for the GPU. The
// figure is the front end's own cost per frame.

#include <benchmark/benchmark.h>

#include "tests/ui/harness/harness.h"

namespace {

// The harness's fixture without a test around it.
class MenuFrame final : public UiTest {
public:
    void TestBody() override {}
    bool Open() {
        SetUp();
        m_renderer->marginX = 0.025f;
        m_renderer->marginY = 0.025f;
        m_renderer->Resize(1920, 1080);
        if (!StartFrontEnd()) return false;
        SetMenu(kGameSelectMenu, false);
        RunSeconds(1.0f);
        return CurrentScreen() == kGameSelectMenu;
    }
    void Close() { TearDown(); }
    RecordingRenderer& Renderer() { return *m_renderer; }
};

void BM_GameSelectFrame(benchmark::State& state) {
    MenuFrame frame;
    if (!frame.Open()) {
        state.SkipWithError("the demo blobs are not linked in");
        return;
    }
    size_t draws = 0;
    for (auto _ : state) {
        frame.Renderer().draws.clear();
        UpdateMenus();
        DrawMenus();
        draws = frame.Renderer().draws.size();
    }
    state.counters["draws"] = double(draws);
    frame.Close();
}
BENCHMARK(BM_GameSelectFrame)->Unit(benchmark::kMicrosecond);

// The same frame on a renderer that only counts its draws: the layout and the widgets alone.
void BM_GameSelectFrameCounted(benchmark::State& state) {
    MenuFrame frame;
    if (!frame.Open()) {
        state.SkipWithError("the demo blobs are not linked in");
        return;
    }
    NullRenderer counter;
    counter.marginX = 0.025f;
    counter.marginY = 0.025f;
    counter.Resize(1920, 1080);
    CreateShaderPrograms(counter);
    g_renderer = &counter;
    for (auto _ : state) {
        UpdateMenus();
        DrawMenus();
    }
    state.counters["draws"] = double(counter.draws) / double(state.iterations());
    g_renderer = &frame.Renderer();
    DestroyShaderPrograms(counter);
    frame.Close();
}
BENCHMARK(BM_GameSelectFrameCounted)->Unit(benchmark::kMicrosecond);

// The same frame while the carousel slides to the other game and back: both pages are laid out.
void BM_GameSelectSlidingFrame(benchmark::State& state) {
    MenuFrame frame;
    if (!frame.Open()) {
        state.SkipWithError("the demo blobs are not linked in");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        if (n++ % 12 == 0) Press(CurrentGame() == 0 ? kActionRight : kActionLeft);
        frame.Renderer().draws.clear();
        UpdateMenus();
        DrawMenus();
    }
    frame.Close();
}
BENCHMARK(BM_GameSelectSlidingFrame)->Unit(benchmark::kMicrosecond);

} // namespace
