// The file names of picture and sound sources inside a filter graph reach
// FFmpeg as files: the rewritten graph is parsed by FFmpeg itself (which opens
// the files) and the source filters are asked what they opened.
#include "engine/transcode/GraphFileSources.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
}

#include "support/MediaFixtures.h"
#include "support/QuietFfmpeg.h"

namespace orbisk {
namespace {

namespace fs = std::filesystem;

std::string Option(AVFilterContext* filter, const char* name) {
    uint8_t* value = nullptr;
    if (av_opt_get(filter->priv, name, 0, &value) < 0) return "<none>";
    std::string text = reinterpret_cast<char*>(value);
    av_free(value);
    return text;
}

class GraphFileSources : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::path(test::TempDir()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::create_directories(dir);
        ASSERT_EQ(::chdir(dir.c_str()), 0);  // the names below are relative to it
        const std::string logo = test::MakeMedia("graph-logo.png", "-f lavfi -i color=white:size=8x8 -frames:v 1");
        for (const char* name : {"co:lon.png", "pipe:0", "plain.png", "a b,c;[d]'e.png"})
            fs::copy_file(logo, dir / name, fs::copy_options::overwrite_existing);
    }

    // Parses graph as the engine does; the movie filters' options, or "" when it fails.
    static std::string Parse(const std::string& graph, const char* option = "filename") {
        AVFilterGraph* filters = avfilter_graph_alloc();
        AVFilterInOut* inputs = nullptr;
        AVFilterInOut* outputs = nullptr;
        std::string found;
        if (avfilter_graph_parse2(filters, WithFileSources(graph).c_str(), &inputs, &outputs) >= 0) {
            for (unsigned i = 0; i < filters->nb_filters; ++i)
                if (std::string(filters->filters[i]->filter->name) == "movie")
                    found += (found.empty() ? "" : "|") + Option(filters->filters[i], option);
        }
        avfilter_inout_free(&inputs);
        avfilter_inout_free(&outputs);
        avfilter_graph_free(&filters);
        return found;
    }

    fs::path dir;
};

TEST_F(GraphFileSources, EveryMovieNameIsOpenedAsAFile) {
    const struct {
        std::string graph;
        std::string opened;
    } cases[] = {
        {"movie=co\\\\:lon.png [wm]; [in] [wm] overlay [out]", "file:co:lon.png"},
        {"movie=filename=pipe\\\\:0 [wm]; [in][wm] overlay=1:2 [out]", "file:pipe:0"},
        {"movie=plain.png[wm];[in][wm]overlay[out]", "file:plain.png"},
        // Escaped for the option reader, then for the graph reader.
        {"movie=a\\\\\\ b\\,c\\;\\[d\\]\\\\\\'e.png [wm]; [in] [wm] overlay [out]", "file:a b,c;[d]'e.png"},
        {"movie=" + (fs::current_path() / "plain.png").string() + " [wm]; [in][wm] overlay [out]",
         (fs::current_path() / "plain.png").string()},
        {"movie=plain.png [a]; movie@two=co\\\\:lon.png [b]; [in][a] overlay [m]; [m][b] overlay [out]",
         "file:plain.png|file:co:lon.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.graph), c.opened) << c.graph;
}

TEST_F(GraphFileSources, OtherOptionsAndFiltersStayAsTheyWere) {
    EXPECT_EQ(Parse("movie=plain.png:f=png_pipe:loop=3 [wm]; [in][wm] overlay [out]", "loop"), "3");
    EXPECT_EQ(Parse("movie=plain.png:f=png_pipe:loop=3 [wm]; [in][wm] overlay [out]", "format_name"), "png_pipe");
    EXPECT_EQ(Parse("movie=plain.png:png_pipe [wm]; [in][wm] overlay [out]", "format_name"), "png_pipe");
    for (const std::string graph : {"scale=320:240,hflip", "[in] crop=10:10:0:0 , scale=w=5:h=5 [out]", "null",
                                    "drawtext=text='a\\:b'", "movie", "[unclosed"})
        EXPECT_EQ(WithFileSources(graph), graph);
}

}  // namespace
}  // namespace orbisk
