/*
 * Runs readOptions() on temporary working folders and checks the settings, the opened text files
 * and the error text it gives back. WorkFolder lays out a folder, from which single files can be
 * left out to provoke an error. The error cases each start from one valid configuration, change it
 * and expect an exact message with the caller's settings untouched. The remaining tests follow
 * accepted values into their fields, including defaults and cuts, and map task names to numbers.
 */
#include "client/core/options.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ostream>
#include <string>

namespace {

// Valid as it stands, so an error case fails only for what it changes. It has no SERVICE_URL; the
// cases about that key append their own line.
const QByteArray kGoodOptions =
    "LANG=en\nCAMERA=YES\nSERVER_IP=192.168.0.10\nCLIENT_NAME=Ann\nCLIENT_ID=17\n"
    "TYPE_TASK=peg_transfer\nCAM_WIDTH=1280\nCAM_HEIGHT=720\nWIDTH_OF_SCREEN=0.75\n";

// A working folder with options.cfg and, unless told otherwise, the two text
// files that reading the options opens.
class WorkFolder {
public:
    // A null options array leaves options.cfg out, while an empty but non-null one would still
    // write an empty file. The texts folder has to be made before the two files, because QFile
    // does not create missing folders.
    explicit WorkFolder(const QByteArray& options, bool lang = true, bool target = true) {
        if (!options.isNull())
            write("options.cfg", options);
        QDir(dir_.path()).mkdir("texts");
        if (lang)
            write("texts/en.txt", "EXIT=Exit\n");
        if (target)
            write("texts/target.txt", "TIMELIMIT1=300\n");
    }
    QString path() const { return dir_.path(); }

private:
    // ASSERT_TRUE returns from the function it stands in, so this has to be a void function. A
    // failure ends only this call; the constructor carries on with the next file.
    void write(const char* name, const QByteArray& content) {
        QFile file(QDir(dir_.path()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    // Deletes the folder together with this object, so a WorkFolder has to stay in scope while
    // readOptions() works on its path.
    QTemporaryDir dir_;
};

struct ErrorCase {
    const char* name;
    QByteArray options;  // null: no options.cfg at all
    bool lang;
    bool target;
    const char* error;
};

void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }

class ReadOptionsError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(ReadOptionsError, ShowsTheReasonAndKeepsTheSettings) {
    const ErrorCase& c = GetParam();
    WorkFolder folder(c.options, c.lang, c.target);
    TaskSettings settings;
    // Values that differ from those in the options text, so that a partial write before the error
    // would show.
    settings.LANG = "old";
    settings.CAM_NUMBER = 2;
    OptionFiles files;
    QString error;
    EXPECT_FALSE(readOptions(folder.path(), settings, files, &error));
    EXPECT_EQ(error.toStdString(), c.error);
    EXPECT_EQ(settings.LANG, "old");  // a partly read configuration is not used
    EXPECT_EQ(settings.CAM_NUMBER, 2);
    // In NoTargetFile the language file is present and only the target file is missing, yet the
    // caller must not be left with a loaded language file.
    EXPECT_FALSE(files.langTexts.loaded());
}

// Changes a copy and leaves kGoodOptions alone. If the searched text does not occur, the copy
// stays valid and the case fails because readOptions() succeeds, so keep these strings in step
// with kGoodOptions.
QByteArray replaced(const char* from, const char* to) {
    return QByteArray(kGoodOptions).replace(from, to);
}

// Wrong keys are gathered into one message, each followed by a semicolon, in the order CAMERA,
// SERVER_IP, TYPE_TASK. A missing file is named by its path relative to the working folder. The
// long service address has 7 + 30 * 8 + 7 = 254 characters and has to be refused, not shortened.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadOptionsError,
    ::testing::Values(
        ErrorCase{"NoOptionsFile", QByteArray(), true, true, "Cann't open options.cfg"},
        ErrorCase{"BlankBeforeEquals", replaced("CAMERA=YES", "CAMERA =YES"), true, true,
                  "CAMERA; - this param is wrong!"},
        ErrorCase{"CameraAndTaskWrong",
                  replaced("CAMERA=YES", "CAMERA=no").replace("peg_transfer", "x"), true, true,
                  "CAMERA;TYPE_TASK; - this param is wrong!"},
        ErrorCase{"AllThreeWrong",
                  replaced("CAMERA=YES", "CAMERA=0")
                      .replace("192.168.0.10", "1.2.3")
                      .replace("peg_transfer", ""),
                  true, true, "CAMERA;SERVER_IP;TYPE_TASK; - this param is wrong!"},
        ErrorCase{"ServerIpTrailingBlank", replaced("192.168.0.10", "192.168.0.10 "), true, true,
                  "SERVER_IP; - this param is wrong!"},
        ErrorCase{"ServerIpFourDigits", replaced("192.168.0.10", "1921.168.0.10"), true, true,
                  "SERVER_IP; - this param is wrong!"},
        // The checks judge the value as written, not what is kept of it: a
        // full-length address with a blank or a fourth digit after it stays wrong.
        ErrorCase{"ServerIpBlankPastItsRoom", replaced("192.168.0.10", "192.168.100.100 "), true,
                  true, "SERVER_IP; - this param is wrong!"},
        ErrorCase{"ServerIpFourDigitsPastItsRoom", replaced("192.168.0.10", "192.168.100.1001"),
                  true, true, "SERVER_IP; - this param is wrong!"},
        ErrorCase{"TaskNameCase", replaced("peg_transfer", "Peg_transfer"), true, true,
                  "TYPE_TASK; - this param is wrong!"},
        ErrorCase{"ServiceUrlWithPath", kGoodOptions + "SERVICE_URL=http://host/x\n", true, true,
                  "SERVICE_URL; - this param is wrong!"},
        ErrorCase{"ServiceUrlNotHttp", kGoodOptions + "SERVICE_URL=ftp://host\n", true, true,
                  "SERVICE_URL; - this param is wrong!"},
        // Cut to its field, a long address would name another host.
        ErrorCase{"ServiceUrlPastItsRoom",
                  kGoodOptions + "SERVICE_URL=http://" + QByteArray("service.").repeated(30) +
                      "example\n",
                  true, true, "SERVICE_URL; - this param is wrong!"},
        ErrorCase{"NoLangFile", replaced("LANG=en", "LANG=de"), true, true,
                  "texts/de.txt - cann't open lang file!"},
        ErrorCase{"NoTargetFile", kGoodOptions, true, false,
                  "texts/target.txt - cann't open target file!"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

TEST(ReadOptions, ReadsEveryField) {
    WorkFolder folder(
        "LANG=en\r\nLANG=ru\r\nCAMERA=file:/videos/a=b!.avi\r\nSERVER_IP=999.999.999.999\r\n"
        "CLIENT_NAME=Ann Lee\r\nCLIENT_ID=17\r\nTYPE_TASK=ligating_loop\r\nCAM_WIDTH=1280\r\n"
        "CAM_HEIGHT=720px\r\nWIDTH_OF_SCREEN=0.75\r\nDEBUG_ORVEL=YES\r\nSYSTEM_DEBUG=yes\r\n"
        "DRAW_FPS=YES\r\nSAVEDATADEBUG=YES \r\nSERVICE_URL=http://127.0.0.1:8080/\r\n");
    TaskSettings settings;
    // The options text has no entry for this, so the expected false below shows that a successful
    // read resets it.
    settings.OFFLINE = true;
    OptionFiles files;
    QString error;
    ASSERT_TRUE(readOptions(folder.path(), settings, files, &error)) << error.toStdString();
    EXPECT_EQ(settings.LANG, "en");
    EXPECT_EQ(settings.CAMERA, "file:/videos/a=b!.avi");
    EXPECT_TRUE(settings.cameraIsFile());
    // Groups of up to three digits pass; their range is not checked, so 999 is accepted.
    EXPECT_EQ(settings.SERVER_IP, "999.999.999.999");
    EXPECT_EQ(settings.CLIENT_NAME, "Ann Lee");
    EXPECT_EQ(settings.CLIENT_ID, "17");
    EXPECT_EQ(settings.TYPE_TASK, 3);
    EXPECT_EQ(files.taskName, "ligating_loop");
    EXPECT_EQ(settings.CAM_WIDTH, 1280);
    // The number is taken from the leading digits, so "720px" gives 720.
    EXPECT_EQ(settings.CAM_HEIGHT, 720);
    EXPECT_FLOAT_EQ(settings.WIDTH_OF_SCREEN, 0.75f);
    EXPECT_TRUE(settings.DEBUG_ORVEL);
    // A switch is on only for exactly "YES": "yes" here and "YES " with a trailing blank below
    // both read as off.
    EXPECT_FALSE(settings.SYSTEM_DEBUG);
    EXPECT_TRUE(settings.DRAW_FPS);
    EXPECT_FALSE(settings.SAVEDATADEBUG);
    EXPECT_FALSE(settings.OFFLINE);
    // The slash at the end is dropped.
    EXPECT_EQ(settings.SERVICE_URL, "http://127.0.0.1:8080");
    EXPECT_EQ(files.langTexts.text("EXIT"), "Exit");
    EXPECT_EQ(files.targetTexts.text("TIMELIMIT1"), "300");
}

TEST(ReadOptions, AbsentValuesAndLongValues) {
    WorkFolder folder(
        "LANG=en\nCAMERA=YES\nSERVER_IP=1.2.3.4\nTYPE_TASK=circle_cutting\n"
        "CLIENT_ID=1234567\nCLIENT_NAME=" +
        QByteArray(70, 'n') + "\n");
    TaskSettings settings;
    OptionFiles files;
    // The error pointer may be null when the caller does not want the reason.
    ASSERT_TRUE(readOptions(folder.path(), settings, files, nullptr));
    // Absent numbers read as zero and do not make the configuration wrong.
    EXPECT_EQ(settings.CAM_WIDTH, 0);
    EXPECT_EQ(settings.CAM_HEIGHT, 0);
    EXPECT_FLOAT_EQ(settings.WIDTH_OF_SCREEN, 0.0f);
    EXPECT_EQ(settings.TYPE_TASK, 6);
    EXPECT_EQ(settings.SERVICE_URL, kDefaultServiceUrl);
    // Over-long text is cut without an error: seven digits keep the first five, and 70 letters
    // keep 59.
    EXPECT_EQ(settings.CLIENT_ID, "12345");
    EXPECT_EQ(settings.CLIENT_NAME, QByteArray(59, 'n'));

    // A camera value whose "YES" lies past the field's room is still a
    // camera value; the field keeps what fits.
    WorkFolder longCamera("LANG=en\nCAMERA=" + QByteArray(200, 'c') +
                          "YES\nSERVER_IP=1.2.3.4\n"
                          "TYPE_TASK=circle_cutting\n");
    QString error;
    // Reuses the settings filled by the first read, so the 199 letters must replace the earlier
    // "YES".
    ASSERT_TRUE(readOptions(longCamera.path(), settings, files, &error)) << error.toStdString();
    EXPECT_EQ(settings.CAMERA, QByteArray(199, 'c'));
}

// Zero stands for a name that is not known. The match is exact, so one trailing blank turns
// peg_transfer from 1 into 0.
TEST(ReadOptions, TaskTypeByExactName) {
    const struct {
        const char* name;
        int type;
    } cases[] = {{"peg_transfer", 1},   {"precision_cutting", 2},
                 {"ligating_loop", 3},  {"intracorporeal_suture", 5},
                 {"circle_cutting", 6}, {"extracorporeal_suture", 0},
                 {"peg_transfer ", 0},  {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(taskTypeOfName(c.name), c.type) << c.name;
}

}  // namespace
