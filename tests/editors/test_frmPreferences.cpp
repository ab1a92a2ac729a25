// The internet options: internet.dat read into the source lists, the pages, OK storing the 22
// keys in their order (settings in a portable file of the test's own) and dropping the internet
// session, Cancel and Esc changing nothing.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <array>

#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "editors/frmPreferences.h"
#include "internet/download.h"
#include "proxyforms.h"
#include "testsupport.h"

using namespace vantrel;
using namespace vantrel::test;

namespace {

// Settings in a portable file and a program folder (under an accented folder) of the test's own;
// the working values of the dialog as they were, given back afterwards.
struct PrefScope {
    std::string savedIni = IniPath;
    std::string folder;
    std::string proxy = ProxyAddress, agent = HttpUserAgent, srtm = SrtmInternetSource, lcv = LcvInternetSource;
    int16_t flags = FtpFlags, srtmMode = SrtmInternetMode;
    std::array<std::string, 7> folders = {SrtmLocalFolder, LcvLocalFolder, OpenStreetMapFolder, NationalMapFolder,
                                          ToporamaFolder, VirtualEarthFolder, GoogleMapFolder};
    std::array<int16_t, 7> modes = {SrtmInternetMode, LcvInternetMode, OpenStreetMapMode, NationalMapMode,
                                    ToporamaMode, VirtualEarthMode, GoogleMapMode};
    bool s1 = UpdateSite1, s2 = UpdateSite2, start = UpdateAtStart;
    explicit PrefScope(const std::string& internetDat = {}) {
        static int run = 0;
        folder = TempDir() + "/Área de Trabalho/prefs" + std::to_string(++run) + "/";
        IniPath = folder + "vnw.ini";
        WriteFileBytes(IniPath, "Marker\tkept\r\n");
        if (!internetDat.empty()) WriteFileBytes(folder + "internet.dat", internetDat);
        SetProgramFolder(folder);
        ScriptedUi().Clear();
    }
    ~PrefScope() {
        IniPath = savedIni;
        SetProgramFolder("");
        ProxyAddress = proxy;
        HttpUserAgent = agent;
        SrtmInternetSource = srtm;
        LcvInternetSource = lcv;
        FtpFlags = flags;
        SrtmInternetMode = srtmMode;
        std::array<std::string*, 7> f = {&SrtmLocalFolder, &LcvLocalFolder, &OpenStreetMapFolder, &NationalMapFolder,
                                         &ToporamaFolder, &VirtualEarthFolder, &GoogleMapFolder};
        std::array<int16_t*, 7> m = {&SrtmInternetMode, &LcvInternetMode, &OpenStreetMapMode, &NationalMapMode,
                                     &ToporamaMode, &VirtualEarthMode, &GoogleMapMode};
        for (size_t i = 0; i < 7; ++i) {
            *f[i] = folders[i];
            *m[i] = modes[i];
        }
        UpdateSite1 = s1;
        UpdateSite2 = s2;
        UpdateAtStart = start;
        PreferencesPage = 0;
    }
    // The keys of the portable file in the order they were first written.
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        const std::string text = ReadFileBytes(IniPath);
        size_t at = 0;
        while (at < text.size()) {
            size_t end = text.find("\r\n", at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            keys.push_back(line.substr(0, line.find('\t')));
            at = end + 2;
        }
        return keys;
    }
};

std::vector<std::string> Items(QComboBox* c) {
    std::vector<std::string> out;
    for (int i = 0; i < c->count(); ++i) out.push_back(c->itemText(i).toStdString());
    return out;
}

}  // namespace

TEST(frmPreferences, InternetDatLinesAndTheirRefusals) {
    struct Case {
        const char* what;
        std::string line;
        bool srtm, land;
    };
    const std::vector<Case> cases = {
        {"comma", "srtm,NASA,https://srtm.example/tiles/", true, false},
        {"TAB", "land\tGlobal\t  https://lcv.example/  ", false, true},
        {"semicolon and a fourth field", "srtm;Mirror;ftp://m.example/srtm;extra", true, false},
        {"quoted comma", "srtm,\"A, B\",https://ab.example/", true, false},
        {"one field", "srtm", false, false},
        {"two fields", "srtm,Name", false, false},
        {"empty address", "srtm,Name,   ", false, false},
        {"another kind", "SRTM,Name,https://x.example/", false, false},
        {"binary bytes", std::string("srtm\x01\xff\x00,\xfe", 9), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<InternetSourceLine> srtm, land;
        ReadInternetSources(c.line + "\r\n", srtm, land);
        EXPECT_EQ(srtm.size(), c.srtm ? 1u : 0u);
        EXPECT_EQ(land.size(), c.land ? 1u : 0u);
    }
    std::vector<InternetSourceLine> srtm, land;
    ReadInternetSources("land\tGlobal\t  https://lcv.example/  \n", srtm, land);
    ASSERT_EQ(land.size(), 1u);
    EXPECT_EQ(land[0].name, "Global");
    EXPECT_EQ(land[0].address, "https://lcv.example/");
    // 100,000 lines are read, and binary noise between them does no harm.
    std::string many;
    for (int i = 0; i < 100000; ++i) many += "srtm,S" + std::to_string(i) + ",https://s" + std::to_string(i) + ".example/\n";
    many += std::string("\0\xff\xfe\n", 4);
    srtm.clear();
    ReadInternetSources(many, srtm, land);
    EXPECT_EQ(srtm.size(), 100000u);
}

TEST(frmPreferences, OpensWithTheSourcesTheProxyAndTheLastPage) {
    {
        PrefScope scope;
        ProxyAddress = "proxyonly";
        SrtmInternetSource = "https://typed.example/";
        frmPreferences d;
        EXPECT_EQ(Items(d.Combo1(0)), std::vector<std::string>{"Outro"});
        EXPECT_EQ(Items(d.Combo1(1)), std::vector<std::string>{"Outro"});
        EXPECT_TRUE(d.Text3(0)->isEnabled());
        EXPECT_EQ(d.Text3(0)->text(), QStringLiteral("https://typed.example/"));
        // A proxy without ":" opens ticked with empty boxes.
        EXPECT_TRUE(d.Check3->isChecked());
        EXPECT_TRUE(d.Text7->text().isEmpty());
        EXPECT_TRUE(d.Text8->text().isEmpty());
        EXPECT_TRUE(d.Text7->isEnabled());
        EXPECT_TRUE(d.Check5->isHidden());
        d.List1->setCurrentRow(3);
        d.Command5->click();
        EXPECT_EQ(PreferencesPage, 3);
        frmPreferences again;
        EXPECT_EQ(again.List1->currentRow(), 3);
        EXPECT_TRUE(again.Frame1(0)->isVisibleTo(&again));
        EXPECT_EQ(again.Frame1(0)->title(), QString::fromUtf8("Cobertura terrestre"));
        PreferencesPage = 99;
        frmPreferences clamped;
        EXPECT_EQ(clamped.List1->currentRow(), 8);
        // No Google endpoint: an empty entry and no frame.
        EXPECT_TRUE(clamped.List1->item(8)->text().isEmpty());
        for (int i = 0; i < 3; ++i) EXPECT_FALSE(clamped.Frame1(i)->isVisibleTo(&clamped));
    }
    {
        PrefScope scope("srtm,NASA,https://srtm.example/tiles/\r\nsrtm,Mirror,https://mirror.example/\r\nland,Global,https://lcv.example/\r\n");
        SrtmInternetSource = "https://mirror.example/";
        LcvInternetSource = "";
        frmPreferences d;
        EXPECT_EQ(Items(d.Combo1(0)), (std::vector<std::string>{"NASA", "Mirror", "Outro"}));
        EXPECT_EQ(d.Combo1(0)->currentText(), QStringLiteral("Mirror"));
        EXPECT_FALSE(d.Text3(0)->isEnabled());
        EXPECT_EQ(d.Combo1(1)->currentText(), QStringLiteral("Outro"));
        EXPECT_TRUE(d.Text3(1)->isEnabled());
        // Choosing a line puts its address into the box.
        SetListIndex(d.Combo1(0), 0);
        EXPECT_EQ(d.Text3(0)->text(), QStringLiteral("https://srtm.example/tiles/"));
    }
}

TEST(frmPreferences, OkStoresTheKeysInTheirOrderAndDropsTheSession) {
    PrefScope scope;
    ProxyAddress = "";
    FtpFlags = 1;
    UpdateSite1 = true;
    UpdateSite2 = true;
    UpdateAtStart = false;
    SrtmInternetMode = 1;
    PreferencesPage = 0;
    frmPreferences d;
    d.Check3->click();
    d.Text7->setText(" proxy.example ");
    d.Text8->setText("3128");
    d.Check1->click();
    d.Text2->setText(" Agente/1 ");
    d.List1->setCurrentRow(1);
    d.Check4->click();
    d.List1->setCurrentRow(2);
    d.Option1(2)->click();
    d.Text1->setText(QString::fromUtf8("/dados/Área SRTM"));
    d.List1->setCurrentRow(4);
    d.Option1(1)->click();
    // Each page keeps its own policy and folder.
    d.List1->setCurrentRow(2);
    EXPECT_TRUE(d.Option1(2)->isChecked());
    EXPECT_EQ(d.Text1->text(), QString::fromUtf8("/dados/Área SRTM"));

    // A download opens the session (port 1 refuses at once); OK drops it.
    CloseInternetSession();
    DownloadToFile("http://127.0.0.1:1/x", TempDir() + "/x", "", false, false, true);
    ASSERT_NE(InternetSession, nullptr);
    d.Command3->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(InternetSession, nullptr);
    EXPECT_EQ(ProxyAddress, "proxy.example:3128");
    EXPECT_EQ(HttpUserAgent, "Agente/1");
    EXPECT_EQ(FtpFlags, 3);
    EXPECT_TRUE(UpdateAtStart);
    EXPECT_EQ(SrtmInternetMode, 2);
    EXPECT_EQ(SrtmLocalFolder, "/dados/Área SRTM");
    EXPECT_EQ(OpenStreetMapMode, 1);

    const std::vector<std::string> order = {
        "Marker", "OpenStreetMapPath", "OpenStreetMapSave", "NationalMapPath", "NationalMapSave", "ToporamaPath",
        "ToporamaSave", "VirtualEarthPath", "VirtualEarthSave", "GoogleMapPath", "GoogleMapSave", "SRTMinternetPath",
        "SRTMlocalPath", "SRTMinternet", "LCVinternetPath", "LCVlocalPath", "LCVinternet", "WWWsite1", "WWWsite2",
        "WWWstart", "Proxyname", "UserAgent", "ProxyFlag"};
    EXPECT_EQ(scope.Keys(), order);
    EXPECT_EQ(GetSettingValue("SRTMinternet", ""), " 2");
    EXPECT_EQ(GetSettingValue("OpenStreetMapSave", ""), " 1");
    EXPECT_EQ(GetSettingValue("ProxyFlag", ""), " 3");
    EXPECT_EQ(GetSettingValue("WWWstart", ""), "True");
    EXPECT_EQ(GetSettingValue("WWWsite1", ""), "True");
    EXPECT_EQ(GetSettingValue("Proxyname", ""), "proxy.example:3128");
    EXPECT_EQ(GetSettingPath("SRTMlocalPath", ""), "/dados/Área SRTM");
}

TEST(frmPreferences, AProxyTickedWithoutNameOrPortStoresNone) {
    PrefScope scope;
    ProxyAddress = "noport";
    frmPreferences d;
    d.Command3_Click();
    EXPECT_EQ(ProxyAddress, "");
    EXPECT_EQ(GetSettingValue("Proxyname", "x"), "");
}

TEST(frmPreferences, CancelAndEscAfterEditingSeveralPagesChangeNothing) {
    PrefScope scope;
    ProxyAddress = "p:1";
    const std::string before = ReadFileBytes(IniPath);
    for (int way = 0; way < 2; ++way) {
        SCOPED_TRACE(way == 0 ? "Cancelar" : "Esc");
        frmPreferences d;
        d.List1->setCurrentRow(0);
        d.Check3->click();
        d.List1->setCurrentRow(2);
        d.Option1(0)->click();
        d.Text1->setText("/elsewhere");
        d.List1->setCurrentRow(1);
        d.Check6->click();
        if (way == 0) d.Command5->click();
        else QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(ReadFileBytes(IniPath), before);
        EXPECT_EQ(ProxyAddress, "p:1");
        EXPECT_EQ(SrtmInternetMode, scope.srtmMode);
        EXPECT_EQ(UpdateSite2, scope.s2);
    }
}

TEST(frmPreferences, ScreenshotsOfEveryPage) {
    PrefScope scope("srtm,NASA,https://srtm.example/tiles/\r\n");
    frmPreferences d(nullptr, true, true);
    d.show();
    QImage first;
    for (int page = 0; page < 9; ++page) {
        SCOPED_TRACE(page);
        d.List1->setCurrentRow(page);
        const QImage shot = GrabAndSave(d, "frmPreferences_page" + std::to_string(page) + ".png");
        ASSERT_FALSE(shot.isNull());
        if (page == 0) first = shot;
        else EXPECT_NE(shot, first);  // each page shows its own frame
    }
    EXPECT_EQ(d.List1->item(7)->text(), QStringLiteral("Virtual Earth"));
    d.List1->setCurrentRow(2);
    EXPECT_TRUE(d.Frame3->isVisible());
    EXPECT_TRUE(d.Combo1(0)->isVisible());
    EXPECT_FALSE(d.Combo1(1)->isVisible());
    d.List1->setCurrentRow(5);
    EXPECT_FALSE(d.Frame3->isVisible());
    // "Procurar..." asks for the page's folder.
    ScriptedUi().Clear();
    QDir().mkpath(QString::fromStdString(scope.folder + "Mapas"));
    ScriptedUi().fileAnswers = {scope.folder + "Mapas"};
    d.Command1->click();
    ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
    EXPECT_EQ(ScriptedUi().prompts[0].kind, "folder");
    EXPECT_EQ(ScriptedUi().prompts[0].flags, 64);
    EXPECT_EQ(ToQ(ScriptedUi().prompts[0].title), QString::fromUtf8("Digite o caminho para o diretório NationalMap"));
    EXPECT_EQ(d.Text1->text().toStdString(), scope.folder + "Mapas");
}

// Opened over a 796 x 433 main window at the top of the screen, the dialog lies inside the
// screen's available area.
TEST(frmPreferences, OpensInsideTheScreenOverASmallMainWindowAtItsTop) {
    PrefScope scope;
    QWidget main;
    const QRect area = SmallMainAtScreenTop(main);
    frmPreferences d(&main);
    EXPECT_EQ(PlacedOutside(d, area), "");
}

// A proxy that asks for a user name and password: the stored "user:password@host:port" opens
// with the name and port boxes holding host and port alone, the credentials in boxes of their
// own, the password masked and shown in no other box, the window's grab or its title; OK joins
// them back whatever the password holds (":", "@", accents).
TEST(frmPreferences, TheProxyPasswordHasAMaskedBoxOfItsOwn) {
    struct Case {
        const char* what;
        std::string stored;
        const char *host, *port, *user, *password;
    };
    const std::vector<Case> cases = {
        {"plain", "proxy.example:3128", "proxy.example", "3128", "", ""},
        {"credentials", "ana:s3cretPW@127.0.0.1:3128", "127.0.0.1", "3128", "ana", "s3cretPW"},
        {"a password with : and @", "ana:p:a@ss@proxy.example:8080", "proxy.example", "8080", "ana", "p:a@ss"},
        {"a scheme", "http://ana:x@proxy.example:3128/", "http://proxy.example", "3128", "ana", "x"},
        {"a user alone", "ana@proxy.example:3128", "proxy.example", "3128", "ana", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PrefScope scope;
        ProxyAddress = c.stored;
        PreferencesPage = 0;
        frmPreferences d;
        d.show();
        EXPECT_EQ(d.Text7->text().toStdString(), c.host);
        EXPECT_EQ(d.Text8->text().toStdString(), c.port);
        EXPECT_EQ(d.ProxyUser->text().toStdString(), c.user);
        EXPECT_EQ(d.ProxyPassword->text().toStdString(), c.password);
        EXPECT_EQ(d.ProxyPassword->echoMode(), QLineEdit::Password);
        const std::string host = c.host;  // the name box holds the scheme too; messages name the host
        EXPECT_EQ(ShownProxy(c.stored), host.substr(host.find("://") == std::string::npos ? 0 : host.find("://") + 3) +
                                            ":" + c.port);
        if (*c.password) {
            EXPECT_FALSE(d.windowTitle().contains(QString::fromStdString(c.password)));
            EXPECT_EQ(d.ProxyPassword->displayText().indexOf(QString::fromStdString(c.password)), -1);
        }
        d.Command3->click();
        // The scheme and the credentials come back as they were written, without a final "/".
        std::string expected = c.stored;
        while (!expected.empty() && expected.back() == '/') expected.pop_back();
        EXPECT_EQ(ProxyAddress, expected);
    }
    PrefScope scope;
    ProxyAddress.clear();
    PreferencesPage = 0;
    frmPreferences d;
    d.show();
    d.Check3->click();
    d.Text7->setText("proxy.example");
    d.Text8->setText("3128");
    d.ProxyUser->setText(QString::fromUtf8("joão"));
    d.ProxyPassword->setText(QString::fromUtf8("sénha:@1"));
    // What the window shows of the password: as many bullets as characters, no character of it.
    const QImage shot = GrabAndSave(d, "preferences_proxy_password.png");
    EXPECT_FALSE(shot.isNull());
    EXPECT_EQ(d.ProxyPassword->displayText().size(), 8);
    EXPECT_EQ(d.ProxyPassword->displayText().indexOf(QString::fromUtf8("sénha")), -1);
    d.Command3->click();
    EXPECT_EQ(ToQ(ProxyAddress), QString::fromUtf8("joão:sénha:@1@proxy.example:3128"));
    EXPECT_EQ(ShownProxy(ProxyAddress), "proxy.example:3128");
    const ProxyParts parts = SplitProxyText(ProxyAddress);
    EXPECT_EQ(ToQ(parts.password), QString::fromUtf8("sénha:@1"));
}

// Every proxy form of the shared table typed into the boxes: OK stores the one text the proxy's
// owner joins (or refuses the boxes with a word and changes nothing), and the dialog opened again
// shows the boxes as they were typed.
TEST(frmPreferences, EveryProxyFormOfTheTableIsStoredAndReopenedAsTyped) {
    constexpr int port = 3128;
    for (const ProxyFormCase& c : ProxyFormCases()) {
        SCOPED_TRACE(c.what);
        PrefScope scope;
        ProxyAddress = "kept.example:8080";
        PreferencesPage = 0;
        {
            frmPreferences d;
            d.show();
            d.Text7->setText(QString::fromUtf8(c.name));
            d.Text8->setText(QString::number(port));
            d.ProxyUser->setText(QString::fromUtf8(c.user));
            d.ProxyPassword->setText(QString::fromUtf8(c.password));
            d.Command3->click();
            if (*c.refusal) {
                ASSERT_EQ(ScriptedUi().prompts.size(), 1u);
                EXPECT_EQ(ScriptedUi().prompts[0].kind, "msgbox");
                EXPECT_NE(LangToUtf8(ScriptedUi().prompts[0].text).find(c.refusal), std::string::npos)
                    << LangToUtf8(ScriptedUi().prompts[0].text);
                EXPECT_EQ(ProxyAddress, "kept.example:8080");
                EXPECT_EQ(GetSettingValue("Proxyname", "unset"), "unset");
                EXPECT_NE(d.result(), QDialog::Accepted);
                continue;
            }
            EXPECT_TRUE(ScriptedUi().prompts.empty());
            EXPECT_EQ(LangToUtf8(ProxyAddress), WithPort(c.stored, port));
            EXPECT_EQ(GetSettingValue("Proxyname", ""), ProxyAddress);
            if (*c.password) {
                EXPECT_EQ(LangToUtf8(ShownProxy(ProxyAddress)).find(c.password), std::string::npos);
            }
        }
        frmPreferences again;
        again.show();
        EXPECT_EQ(again.Text7->text(), QString::fromUtf8(c.reopened));
        EXPECT_EQ(again.Text8->text(), QString::number(port));
        EXPECT_EQ(again.ProxyUser->text(), QString::fromUtf8(TrimmedBlanks(c.user).c_str()));
        EXPECT_EQ(again.ProxyPassword->text(), QString::fromUtf8(c.password));
        // OK again without a change stores the same text.
        const std::string stored = ProxyAddress;
        again.Command3->click();
        EXPECT_EQ(ProxyAddress, stored);
    }
}

// A proxy stored by an older OK with a pasted address behind the credentials
// ("ana:pw@http://host:port") opens with the scheme in the name box, and OK stores it first.
TEST(frmPreferences, AProxyStoredWithItsSchemeBehindTheCredentialsOpensAndIsStoredRight) {
    PrefScope scope;
    ProxyAddress = "ana:s3cretPW@http://127.0.0.1:3128";
    PreferencesPage = 0;
    frmPreferences d;
    d.show();
    EXPECT_EQ(d.Text7->text().toStdString(), "http://127.0.0.1");
    EXPECT_EQ(d.Text8->text().toStdString(), "3128");
    EXPECT_EQ(d.ProxyUser->text().toStdString(), "ana");
    EXPECT_EQ(d.ProxyPassword->text().toStdString(), "s3cretPW");
    EXPECT_EQ(ShownProxy(ProxyAddress), "127.0.0.1:3128");
    d.Command3->click();
    EXPECT_EQ(ProxyAddress, "http://ana:s3cretPW@127.0.0.1:3128");
}
