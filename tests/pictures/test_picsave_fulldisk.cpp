// Saving a picture onto a file system that cannot take it: a full disk (0, 16 KB and 80 KB free),
// a read-only folder and a file name taken by a folder. The old picture and its side files stay
// byte for byte, one message names the file and the system's reason, and the status never says
// the picture was saved.
#include <gtest/gtest.h>

#include <QDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <optional>

#include "core/busy.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/text.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/frmPic.h"
#include "pictures/imagefile.h"
#include "pictures/picopen.h"
#include "pictures/picsave.h"
#include "pictures/siglayer.h"
#include "smalldisk.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

const char* const kSideFiles[] = {"sig", "dat", "inf", "geo", "kml"};

// A north-up map picture of 400 x 300 pixels (a .bmp of about 360 KB) with a signal layer of
// 200 x 150 cells (about 60 KB), its colour and its cells chosen by shade.
frmPic* MapPicture(uint32_t shade) {
    frmPic* w = OpenPicture("", -1, false);
    PictureMembers& p = *w;
    p.Pictype = 1;
    p.lon1 = p.lon4 = -44, p.lon2 = p.lon3 = -43;
    p.lat1 = p.lat2 = -22, p.lat3 = p.lat4 = -23;
    p.Source = "mapa.map";
    p.ObjDrive = "/dados/obj/";
    w->Picture1->SetPictureSize(400, 300);
    w->Picture1->SetAutoRedraw(true);
    w->Picture1->Cls();
    for (int i = 0; i < 30; ++i)
        w->Picture1->Line(i * 13, i * 9, i * 13 + 40, i * 9 + 30, (shade * (i + 1)) & 0xFFFFFF, lineflag::BoxFilled);
    w->PicSet();
    w->DimSig(199, 149, 2);
    return w;
}

// Every file of the folder with its bytes.
std::map<std::string, std::string> Files(const std::string& folder) {
    std::map<std::string, std::string> out;
    for (const QString& name : QDir(PathToQ(folder)).entryList(QDir::Files | QDir::Hidden))
        if (!name.startsWith(".filler")) out[PathFromQ(name)] = ReadFileBytes(folder + PathFromQ(name));
    return out;
}

std::string Said(const std::string& path, int code) {
    return "Impossível gravar " + path + "\n" + test::ReasonText(code);
}

}  // namespace

TEST(SavePictureFullDisk, OldPictureAndSideFilesStayWithOneMessage) {
    struct Case {
        const char* what;
        size_t freeBytes;       // left on the file system before the save
        const char* name;       // the picture saved
        const char* refused;    // the file the message names
        bool pictureWritten;    // the picture itself fits, a side file does not
    };
    const Case cases[] = {
        {"0 bytes free", 0, "área.bmp", "área.bmp", false},
        {"16 KB free", 16 * 1024, "área.bmp", "área.bmp", false},
        {"80 KB free", 80 * 1024, "área.bmp", "área.bmp", false},
        {"16 KB free, a small PNG fits but not its signal layer", 16 * 1024, "área.png", "área.sig", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureEnv env;
        const std::string d = TempPath("Área de Trabalho/cheio-" + std::to_string(&c - cases)) + "/";
        QDir(PathToQ(d)).removeRecursively();
        SmallDisk disk(d, 1024 * 1024);
        // The old picture and its side files, saved while there was room.
        frmPic* old = MapPicture(0x0A1B2C);
        SavePicture(*old, d + "área.bmp", true);
        SavePicture(*old, d + "área.png", true);
        ASSERT_EQ(ScriptedUi().MessageCount(), 0) << ScriptedUi().LastMessageUtf8();
        const std::map<std::string, std::string> before = Files(d);
        for (const char* ext : kSideFiles) ASSERT_EQ(before.count(std::string("área.") + ext), 1u) << ext;

        frmPic* fresh = MapPicture(0x314159);
        int code = ENOSPC;
        std::optional<ScopedFileSizeLimit> limit;
        if (disk.ok()) {
            ASSERT_TRUE(disk.LeaveFree(c.freeBytes)) << disk.FreeBytes();
        } else {
            // No mount here: a file size limit fails the same writes.
            code = EFBIG;
            limit.emplace(c.freeBytes);
            ASSERT_TRUE(limit->ok());
        }
        ScriptedUi().Clear();
        SetStatusText("");
        SavePicture(*fresh, d + c.name, false);
        limit.reset();

        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        EXPECT_EQ(ScriptedUi().LastMessageUtf8(), Said(d + c.refused, code));
        EXPECT_EQ(ScriptedUi().prompts.back().flags, mb::Critical);
        EXPECT_EQ(LangToUtf8(StatusText()).find("foi gravad"), std::string::npos) << LangToUtf8(StatusText());
        const std::map<std::string, std::string> after = Files(d);
        for (const auto& [name, bytes] : before) {
            if (c.pictureWritten && name == c.name) continue;
            ASSERT_EQ(after.count(name), 1u) << name;
            EXPECT_TRUE(after.at(name) == bytes) << name << " changed";
        }
        if (c.pictureWritten) {
            EXPECT_NE(after.at(c.name), before.at(c.name));
        }
        EXPECT_EQ(after.size(), before.size());  // no temporary left beside them
    }
}

TEST(SavePictureFullDisk, ReadOnlyFolderAndFolderInPlaceNameTheirCause) {
    PictureEnv env;
    const std::string d = TempPath("Área de Trabalho/só leitura") + "/";
    QDir(PathToQ(d)).removeRecursively();
    std::optional<SmallDisk> disk;
    disk.emplace(d, 1024 * 1024);
    frmPic* old = MapPicture(0x0A1B2C);
    SavePicture(*old, d + "área.bmp", true);
    const std::map<std::string, std::string> before = Files(d);
    ASSERT_EQ(before.size(), 6u);

    // A folder the program may not write.
    bool readOnly = disk->ok() && disk->MakeReadOnly();
    if (!readOnly && geteuid() != 0) readOnly = ::chmod(d.c_str(), 0555) == 0;
    if (readOnly) {
        frmPic* fresh = MapPicture(0x314159);
        ScriptedUi().Clear();
        SetStatusText("");
        SavePicture(*fresh, d + "área.bmp", false);
        ASSERT_EQ(ScriptedUi().MessageCount(), 1);
        const std::string said = ScriptedUi().LastMessageUtf8();
        EXPECT_EQ(said.rfind("Impossível gravar " + d + "área.bmp\n", 0), 0u) << said;
        EXPECT_TRUE(said.find(test::ReasonText(EROFS)) != std::string::npos ||
                    said.find(test::ReasonText(EACCES)) != std::string::npos)
            << said;
        EXPECT_EQ(said.find("imagem não reconhecida"), std::string::npos);
        EXPECT_EQ(LangToUtf8(StatusText()).find("foi gravad"), std::string::npos);
        EXPECT_EQ(Files(d), before);
    } else {
        ADD_FAILURE() << "no read-only folder here: " << disk->why();
    }
    disk.reset();
    ::chmod(d.c_str(), 0755);

    // A folder where the picture goes.
    const std::string e = TempPath("Área de Trabalho/pasta no lugar") + "/";
    QDir(PathToQ(e)).removeRecursively();
    QDir().mkpath(PathToQ(e));
    SavePicture(*old, e + "área.png", true);
    QDir().mkpath(PathToQ(e + "área.bmp"));
    const std::map<std::string, std::string> kept = Files(e);
    ScriptedUi().Clear();
    SetStatusText("");
    SavePicture(*old, e + "área.bmp", false);
    ASSERT_EQ(ScriptedUi().MessageCount(), 1);
    EXPECT_EQ(ScriptedUi().LastMessageUtf8(), Said(e + "área.bmp", EISDIR));
    EXPECT_EQ(LangToUtf8(StatusText()).find("foi gravad"), std::string::npos);
    EXPECT_EQ(Files(e), kept);
}

// The writers below the picture save on their own: the signal layer and an image file.
TEST(SavePictureFullDisk, SignalLayerAndImageFileKeepTheOldFile) {
    const std::string d = TempPath("Área de Trabalho/camadas") + "/";
    QDir(PathToQ(d)).removeRecursively();
    SmallDisk disk(d, 512 * 1024);
    SignalGridHeader header;
    header.SigCellSize = 2;
    SigGridArray grid;
    ASSERT_TRUE(grid.Resize(199, 149));
    header.SigLastColumn = 199;
    header.SigLastRow = 149;
    ASSERT_TRUE(SaveSigFile(d + "camada.sig", header, grid));
    BitmapPtr bitmap(AllocBitmap(300, 200));
    ASSERT_TRUE(SaveBitmapFile(bitmap.get(), d + "imagem.bmp"));
    const std::map<std::string, std::string> before = Files(d);

    grid.At(5, 5) = 77;
    int code = ENOSPC;
    std::optional<ScopedFileSizeLimit> limit;
    if (disk.ok()) {
        ASSERT_TRUE(disk.LeaveFree(16 * 1024));
    } else {
        code = EFBIG;
        limit.emplace(16 * 1024);
    }
    std::string message;
    EXPECT_FALSE(SaveSigFile(d + "camada.sig", header, grid, &message));
    EXPECT_EQ(LangToUtf8(message), Said(d + "camada.sig", code));
    EXPECT_FALSE(SaveBitmapFile(bitmap.get(), d + "imagem.bmp"));
    EXPECT_TRUE(LastImageWriteFailed());
    EXPECT_EQ(LangToUtf8(LastImageError()), Said(d + "imagem.bmp", code));
    limit.reset();
    EXPECT_EQ(Files(d), before);
}
