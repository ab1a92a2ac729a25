// The georeferenced clipboard: the georeference text written and read back, copies with and
// without a selection, pastes of bare bitmaps, of another program's text and of oversized images.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "core/busy.h"
#include "core/text.h"
#include "geo/georef.h"
#include "pichost.h"
#include "picturetest.h"
#include "pictures/clipgeo.h"
#include "pictures/frmPic.h"
#include "pictures/picopen.h"
#include "toolkit/picturebox.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// A georeferenced 60 x 40 picture (kind 2) with a known source.
frmPic* GeoPicture() {
    frmPic* pic = OpenPicture("", 2, false);
    pic->Picture1->SetPictureSize(60, 40);
    pic->Picture1->SetAutoRedraw(true);
    pic->Picture1->SetBackColor(0x00FF00);
    pic->Picture1->Cls();
    pic->PicSet();
    pic->Pictype = 2;
    pic->lon1 = pic->lon4 = -44;
    pic->lon2 = pic->lon3 = -43;
    pic->lat1 = pic->lat2 = -22;
    pic->lat3 = pic->lat4 = -23;
    pic->Source = L("Fonte ótima");
    return pic;
}

std::string GeorefOnClipboard() {
    const QMimeData* d = QGuiApplication::clipboard()->mimeData();
    return d ? d->data(QString::fromLatin1(kGeorefMimeType)).toStdString() : std::string();
}

void PutOnClipboard(const QImage& image, const std::string& georef, const QString& plainText = {}) {
    auto* data = new QMimeData;
    if (!image.isNull()) data->setImageData(image);
    if (!georef.empty()) data->setData(QString::fromLatin1(kGeorefMimeType), QByteArray::fromStdString(georef));
    if (!plainText.isEmpty()) data->setText(plainText);
    QGuiApplication::clipboard()->setMimeData(data);
}

QImage Red(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    return img;
}

}  // namespace

TEST(ClipGeo, TextIsTenTabEndedFields) {
    const float c[8] = {-43.2f, -22.9f, 1, 2, 3.123456f, 4, -0.000001f, 0};
    EXPECT_EQ(ClipboardGeoText(c, 2, L("Seleção")),
              L("-43.20000\t-22.90000\t1.00000\t2.00000\t3.12346\t4.00000\t-0.00000\t0.00000\t2\tSeleção\t"));
}

TEST(ClipGeo, ReadingTakesWhatConvertsAndClampsTheKind) {
    struct Case {
        const char* what;
        std::string text;
        float lon1, lat4;
        int kind;
        std::string source;
    } cases[] = {
        {"all ten", "-43.5\t1\t2\t3\t4\t5\t6\t-22.25\t1\tFonte\t", -43.5f, -22.25f, 1, "Fonte"},
        {"eight numbers only", "1\t2\t3\t4\t5\t6\t7\t8\t", 1, 8, 0, ""},
        {"not numbers", "abc\tnan\t1e999\t-inf\t\t\t\tx\t7\tS\t", 0, 0, 7, "S"},
        {"kind below 0", "1\t\t\t\t\t\t\t\t-3\t\t", 1, 0, 0, ""},
        {"kind above 20", "1\t\t\t\t\t\t\t\t25\t\t", 1, 0, 20, ""},
        {"kind half to even", "1\t\t\t\t\t\t\t\t2.5xyz\t\t", 1, 0, 2, ""},
        {"kind without a number", "1\t\t\t\t\t\t\t\tabc\t\t", 1, 0, 0, ""},
        {"a TAB in the source cuts it", "1\t\t\t\t\t\t\t\t3\tan\tother\t", 1, 0, 3, "an"},
        {"text after the last TAB ignored", "1\t2", 1, 0, 0, ""},
        {"no TAB at all", "12345", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PictureMembers m;
        m.lon1 = 99;
        m.Pictype = 9;
        m.Source = "old";
        ReadClipboardGeoText(c.text, m);
        EXPECT_FLOAT_EQ(m.lon1, c.lon1);
        EXPECT_FLOAT_EQ(m.lat4, c.lat4);
        EXPECT_EQ(m.Pictype, c.kind);
        EXPECT_EQ(m.Source, c.source);
    }
}

TEST(ClipGeo, CopyOfASelectionCarriesItsCornersAndHidesTheBox) {
    PictureEnv env;
    frmPic* pic = GeoPicture();
    pic->Shape2() = {};
    pic->Shape2().left = 10;
    pic->Shape2().top = 5;
    pic->Shape2().width = 20;
    pic->Shape2().height = 10;
    pic->Shape2().visible = true;
    pic->Line3().visible = pic->Line5().visible = true;
    BusyState = 3;
    CopyPictureWithGeoref(pic);
    EXPECT_EQ(BusyState, 0);
    EXPECT_FALSE(pic->Shape2().visible);
    EXPECT_FALSE(pic->Line3().visible);
    EXPECT_FALSE(pic->Line5().visible);
    const QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    EXPECT_EQ(copied.size(), QSize(20, 10));
    float c[8];
    const PictureGeoref g = pic->Georef();
    PixelToLatLon(g, 10, 5, c[0], c[1]);
    PixelToLatLon(g, 29, 5, c[2], c[3]);
    PixelToLatLon(g, 29, 14, c[4], c[5]);
    PixelToLatLon(g, 10, 14, c[6], c[7]);
    EXPECT_EQ(Utf8ToLang(GeorefOnClipboard()), ClipboardGeoText(c, 2, L("Seleção")));

    // A paste as a new picture gives it back.
    frmPic* pasted = PasteAsNewPicture();
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Picture1->PixelWidth(), 20);
    EXPECT_EQ(pasted->Pictype, 2);
    EXPECT_EQ(pasted->Source, L("Seleção"));
    EXPECT_NEAR(pasted->lon1, c[0], 1e-5);
    EXPECT_NEAR(pasted->lat3, c[5], 1e-5);
}

TEST(ClipGeo, CopyWithoutSelectionTakesTheWholePictureAndItsOwnGeoreference) {
    PictureEnv env;
    frmPic* pic = GeoPicture();
    pic->Pictype = 1;
    CopyPictureWithGeoref(pic);
    const QImage copied = qvariant_cast<QImage>(QGuiApplication::clipboard()->mimeData()->imageData());
    EXPECT_EQ(copied.size(), QSize(60, 40));
    const float c[8] = {-44, -22, -43, -22, -43, -23, -44, -23};
    EXPECT_EQ(Utf8ToLang(GeorefOnClipboard()), ClipboardGeoText(c, 1, L("Fonte ótima")));
    // A copy from no picture empties the clipboard.
    CopyPictureWithGeoref(nullptr);
    EXPECT_FALSE(ClipboardHasPicture());
    EXPECT_EQ(GeorefOnClipboard(), "");
}

TEST(ClipGeo, BareBitmapsAndOtherProgramsTextPasteWithoutGeoreference) {
    PictureEnv env;
    for (const QString& text : {QString(), QStringLiteral("-43\t-22\t1\t2\t3\t4\t5\t6\t0\tx\t")}) {
        PutOnClipboard(Red(30, 20), "", text);
        frmPic* pic = PasteAsNewPicture();
        ASSERT_NE(pic, nullptr);
        EXPECT_EQ(pic->Picture1->PixelWidth(), 30);
        EXPECT_EQ(pic->Pictype, 2);
        EXPECT_EQ(pic->Source, L("Imagem colada"));
        EXPECT_EQ(pic->lon1, 0) << "another program's text is no georeference";
        EXPECT_FALSE(pic->Picture1->AutoSize());
    }
    // Eight numbers of our own type: corners, kind 0, no source.
    PutOnClipboard(Red(30, 20), "1\t2\t3\t4\t5\t6\t7\t8\t");
    frmPic* pic = PasteAsNewPicture();
    ASSERT_NE(pic, nullptr);
    EXPECT_EQ(pic->lon1, 1);
    EXPECT_EQ(pic->lat4, 8);
    EXPECT_EQ(pic->Pictype, 0);
    EXPECT_EQ(pic->Source, "");
}

TEST(ClipGeo, PasteIntoThePictureDropsItsSignalLayerAndNeedsABitmap) {
    PictureEnv env;
    frmPic* pic = GeoPicture();
    pic->DimSig(10, 10, 1);
    SigGridArray s;
    ASSERT_TRUE(pic->GetSig(s));
    // No picture on the clipboard, or no window: nothing changes.
    PutOnClipboard(QImage(), "1\t2\t3\t4\t5\t6\t7\t8\t");
    PasteIntoPicture(pic);
    EXPECT_EQ(pic->Picture1->PixelWidth(), 60);
    EXPECT_EQ(pic->Source, L("Fonte ótima"));
    EXPECT_TRUE(pic->GetSig(s));
    PutOnClipboard(Red(25, 15), "");
    PasteIntoPicture(nullptr);
    EXPECT_EQ(PictureWindows().size(), 1u);

    PasteIntoPicture(pic);
    EXPECT_EQ(pic->Picture1->PixelWidth(), 25);
    EXPECT_EQ(pic->Source, L("Imagem colada"));
    EXPECT_FALSE(pic->GetSig(s)) << "the signal layer is dropped";

    // An image beyond 12000 pixels is refused; the georeference still comes.
    PutOnClipboard(Red(12001, 1), "1\t2\t3\t4\t5\t6\t7\t8\t4\tgrande\t");
    PasteIntoPicture(pic);
    EXPECT_EQ(pic->Picture1->PixelWidth(), 25);
    EXPECT_EQ(pic->Pictype, 4);
    EXPECT_EQ(pic->Source, "grande");
}
