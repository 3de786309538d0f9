// A draw kind is one entry of the draw kinds' table: this program, and the
// renderer it runs, are built with a fourth (fourth_draw_kind.cpp), and every
// list of the draws shows it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "cli/options.h"
#include "record/fields_doc.h"
#include "record/params.h"
#include "render/draws/draws.h"
#include "renderer_process.h"

namespace {

namespace fs = std::filesystem;

class FourthDrawKind : public kestrune::test::TempFolderTest {
protected:
    kestrune::test::RendererResult run(const std::string& args) {
        return kestrune::test::runRenderer(args, dir_ / "stderr", KESTRUNE_FOURTH_DRAW_RENDER_BIN);
    }
};

TEST_F(FourthDrawKind, TheRendererListsItInItsFieldsAndUsage) {
    const auto fields = run("--fields");
    ASSERT_EQ(fields.status, 0) << fields.err;
    EXPECT_NE(fields.out.find(
                  "  t-based: the text the t-based draw copies\n  read by k, phi, p, t; written by none"),
              std::string::npos);
    EXPECT_NE(fields.out.find("  t-based: a copy of a1\n  read by phi; written by t"), std::string::npos);
    EXPECT_NE(kestrune::fieldsMarkdown().find("| p-based draw | t-based draw | Read by |"),
              std::string::npos);

    EXPECT_NE(run("--help").out.find("  --draw k|phi|p|t "), std::string::npos);
    const auto unknown = run("--draw x");
    EXPECT_EQ(unknown.status, 2);
    EXPECT_NE(unknown.err.find("unknown draw 'x' (draws are k, phi, p and t)"), std::string::npos);
}

TEST_F(FourthDrawKind, ARecordOfItReadsBack) {
    const fs::path record = dir_ / "t.params";
    const auto result = run("--set a1=9000 --draw k --draw t --record " + record.string());
    ASSERT_EQ(result.status, 0) << result.err;
    std::ifstream in(record, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("\ndraws=k t\n"), std::string::npos);
    EXPECT_NE(text.find("\n# Edit17=9000\n"), std::string::npos);  // what it wrote, after the draws

    const kestrune::Params params = kestrune::readParamsFile(record.string());
    ASSERT_TRUE(params.draws);
    EXPECT_EQ(*params.draws, (std::vector<std::string>{"k", "t"}));
    EXPECT_THROW(kestrune::parseDraws("k u"), std::invalid_argument);
}

}  // namespace
