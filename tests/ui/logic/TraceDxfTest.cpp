// The DXF export of a traced path: the exact text of a four-point trace, the refusals, a failed
// write, and the file read back by an independent DXF reader (Debian's python3-ezdxf) when it is
// installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/WholeFileWrite.h"
#include "tests/support/TestSupport.h"
#include "ui/logic/TraceDxf.h"

namespace {

namespace fs = std::filesystem;

// All three tests write these points, so a change here must be carried into both expected texts
// below. The negative x sits in the last point and the largest y in the third, so the extents have
// to be worked out over the whole path: smallest corner -3.125, 0 and largest 120.5, 80.25.
const std::vector<PreviewPoint> kFourPoints{{0, 0}, {120.5, 0}, {120.5, 80.25}, {-3.125, 40}};

TEST(TraceDxf, FourPointsGiveThisText) {
    // DXF text is pairs of lines, a group code and then its value. Coordinates taken from the
    // points have four decimals, while the fixed zeros, such as each z, are written as 0.0. The
    // 70/0 pair under POLYLINE marks the path as open.
    const std::string expected =
        "0\nSECTION\n2\nHEADER\n"
        "9\n$ACADVER\n1\nAC1009\n"
        "9\n$INSBASE\n10\n0.0\n20\n0.0\n30\n0.0\n"
        "9\n$EXTMIN\n10\n-3.1250\n20\n0.0000\n30\n0.0\n"
        "9\n$EXTMAX\n10\n120.5000\n20\n80.2500\n30\n0.0\n"
        "0\nENDSEC\n"
        "0\nSECTION\n2\nTABLES\n"
        "0\nTABLE\n2\nLTYPE\n70\n1\n"
        "0\nLTYPE\n2\nCONTINUOUS\n70\n0\n3\nSolid line\n72\n65\n73\n0\n40\n0.0\n"
        "0\nENDTAB\n"
        "0\nTABLE\n2\nLAYER\n70\n1\n"
        "0\nLAYER\n2\n0\n70\n0\n62\n7\n6\nCONTINUOUS\n"
        "0\nENDTAB\n"
        "0\nENDSEC\n"
        "0\nSECTION\n2\nENTITIES\n"
        "0\nPOLYLINE\n8\n0\n66\n1\n70\n0\n"
        "0\nVERTEX\n8\n0\n10\n0.0000\n20\n0.0000\n30\n0.0\n"
        "0\nVERTEX\n8\n0\n10\n120.5000\n20\n0.0000\n30\n0.0\n"
        "0\nVERTEX\n8\n0\n10\n120.5000\n20\n80.2500\n30\n0.0\n"
        "0\nVERTEX\n8\n0\n10\n-3.1250\n20\n40.0000\n30\n0.0\n"
        "0\nSEQEND\n8\n0\n"
        "0\nENDSEC\n"
        "0\nEOF\n";
    EXPECT_EQ(TraceDxfText(kFourPoints), expected);

    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "trazado.dxf";
    testsupport::WriteFile(file, std::string(10000, 'x'));  // an older, longer file is replaced
    ASSERT_TRUE(WriteTraceDxfFile(file.string(), kFourPoints));
    // Equality covers the length too, so any x left over from the 10000 written before would fail
    // here.
    EXPECT_EQ(testsupport::ReadFile(file), expected);
}

TEST(TraceDxf, RefusesWhatCannotBeWritten) {
    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "trazado.dxf";
    // No points and one point are both refused, since neither makes a line. The check after them
    // shows that the refusal comes before a file is created.
    EXPECT_FALSE(WriteTraceDxfFile(file.string(), {}));
    EXPECT_FALSE(WriteTraceDxfFile(file.string(), {{0, 0}}));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(WriteTraceDxfFile((dir.Path() / "missing" / "trazado.dxf").string(), kFourPoints));
    EXPECT_FALSE(WriteTraceDxfFile(dir.Path().string(), kFourPoints));  // a folder

    // A write that fails part-way leaves the drawing it was to replace as it was.
    testsupport::WriteFile(file, "0\nEOF\n");
    {
        // The hook is shared state that outlives this test, so the one it replaces is kept and put
        // back. The check in between is an EXPECT, which lets the restore run even when it fails.
        const WholeFileFaultHook previous =
            SetWholeFileFaultHook([](WholeFileStep step) { return step == WholeFileStep::Write; });
        EXPECT_FALSE(WriteTraceDxfFile(file.string(), kFourPoints));
        SetWholeFileFaultHook(previous);
    }
    EXPECT_EQ(testsupport::ReadFile(file), "0\nEOF\n");
}

// Output of a shell command, and its exit status.
std::string RunShell(const std::string& command, int& status) {
    // Only standard output is captured; callers redirect standard error themselves. The status is
    // the raw one from pclose, so an exit code of 1 arrives as 256 on Linux: compare it with 0
    // only. It is -1 when the pipe cannot be opened.
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        status = -1;
        return output;
    }
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
    status = pclose(pipe);
    return output;
}

TEST(TraceDxf, AnIndependentReaderFindsOnePolylineWithThePoints) {
    // The system's interpreter: the module is a Debian package, another python3 on the PATH
    // would not see it.
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    int status = 0;
    // A missing interpreter also gives a non-zero status, so that case is skipped just like a
    // missing module.
    RunShell(python + " -c 'import ezdxf' 2>/dev/null", status);
    if (status != 0)
        GTEST_SKIP() << "python3-ezdxf is not installed (scripts/deps installs it): no read-back";

    testsupport::TempDir dir;
    const fs::path file = dir.Path() / "trazado.dxf";
    ASSERT_TRUE(WriteTraceDxfFile(file.string(), kFourPoints));
    const fs::path script = dir.Path() / "read.py";
    testsupport::WriteFile(script,
                           "import sys, ezdxf\n"
                           "doc = ezdxf.readfile(sys.argv[1])\n"
                           "print(doc.dxfversion)\n"
                           "lines = [e for e in doc.modelspace() if e.dxftype() == 'POLYLINE']\n"
                           "print(len(lines), lines[0].dxf.layer, lines[0].is_closed)\n"
                           "for v in lines[0].vertices:\n"
                           "    print('%.4f %.4f' % (v.dxf.location.x, v.dxf.location.y))\n");
    // Standard error is joined to the output so that a Python traceback appears in the failure
    // message. The quotes keep a path with spaces in one piece.
    const std::string output =
        RunShell(python + " '" + script.string() + "' '" + file.string() + "' 2>&1", status);
    EXPECT_EQ(status, 0) << output;
    // The second line reads as one polyline, on layer 0, not closed. The vertices must then come
    // back in the order they were given.
    EXPECT_EQ(output,
              "AC1009\n"
              "1 0 False\n"
              "0.0000 0.0000\n"
              "120.5000 0.0000\n"
              "120.5000 80.2500\n"
              "-3.1250 40.0000\n");
}

}  // namespace
