/*
 * Edits the download settings on working copies and writes them to the shared globals and the
 * stored settings together on OK. Form_Load copies the globals into the boxes, the page arrays and
 * the two source strings, and the handlers then change those copies. The nine list entries share
 * three frames: entries 2 to 8 use the same one, which List1_Click refills from the arrays when
 * the entry changes. PreferencesPage tells the handlers which array element an edit belongs to, so
 * it is set before the frame is filled, and loading_ keeps the filling from counting as an edit of
 * the folder.
 */
#include "editors/frmPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "core/dialogs.h"
#include "core/helpers.h"
#include "core/lang.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/startsettings.h"
#include "core/text.h"
#include "core/updatesite.h"
#include "internet/download.h"
#include "toolkit/translateform.h"
#include "toolkit/placement.h"

namespace vantrel {

// Code outside the dialog may set this before opening it, so Form_Load brings it into 0..8 before
// using it as an index.
int16_t PreferencesPage = 0;

namespace {

// pageModes_ and pagePaths_ are sized to match, so that a page number indexes them directly.
constexpr int kPages = 9;
constexpr int64_t kMaxLineBytes = 64 * 1024;  // longer lines of internet.dat are cut there

// Strips blanks and tabs at both ends, so a text of nothing else comes back empty. Carriage
// returns are left alone; ReadInternetSources removes them itself.
std::string Trim(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t')) ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t')) --b;
    return s.substr(a, b - a);
}

// A policy as stored: its decimal text after a blank (" 1").
std::string PolicyText(int value) { return (value < 0 ? "" : " ") + std::to_string(value); }
std::string FlagText(bool on) { return on ? "True" : "False"; }

// The working values of pages 2..8: policy and local folder.
struct PageValues {
    // These point at the shared settings themselves: Form_Load reads through them and OK writes
    // through them.
    int16_t* mode;
    std::string* folder;
};
// Page numbers are rows of List1, so the cases must keep the order in which Form_Load adds the
// entries. A number without a case of its own falls to the Google Map pair; the loops that call
// this ask for 2 to 8.
PageValues PageOf(int page) {
    switch (page) {
    case 2: return {&SrtmInternetMode, &SrtmLocalFolder};
    case 3: return {&LcvInternetMode, &LcvLocalFolder};
    case 4: return {&OpenStreetMapMode, &OpenStreetMapFolder};
    case 5: return {&NationalMapMode, &NationalMapFolder};
    case 6: return {&ToporamaMode, &ToporamaFolder};
    case 7: return {&VirtualEarthMode, &VirtualEarthFolder};
    default: return {&GoogleMapMode, &GoogleMapFolder};
    }
}

}  // namespace

// Each line is brought to a single separator and split into kind, name and address, and the kind
// picks the list. Entries are appended without clearing, so the lists should come in empty, and
// the order of the lines becomes the order of the combo entries.
void ReadInternetSources(const std::string& bytes, std::vector<InternetSourceLine>& srtm,
                         std::vector<InternetSourceLine>& land) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, std::min<size_t>(end - start, kMaxLineBytes));
        // Moves past the whole line, so what was cut off is dropped and not read as a line of its
        // own. A last line without a newline puts start beyond the end, which ends the loop.
        start = end + 1;
        // TAB, ";" and "," all separate fields (outside double quotes).
        bool quoted = false;
        // In srtm;"A;B";x the first and last ";" become commas while the one inside the quotes
        // stays. An unclosed quote protects the rest of its own line only, since quoted starts
        // afresh on the next.
        for (char& c : line) {
            if (c == '"') quoted = !quoted;
            else if (!quoted && (c == '\t' || c == ';')) c = ',';
        }
        // With CR LF line ends a CR would otherwise stay at the end of the address, where Trim
        // does not remove it.
        line.erase(std::remove(line.begin(), line.end(), '\r'), line.end());
        // The fields are numbered from 1, so fields[3] is the address and may be read only after
        // this test.
        if (SplitDelimitedLine(line, fields, 1, 3, sep::Comma) < 3) continue;
        const std::string address = Trim(fields[3]);
        if (address.empty()) continue;
        // The comparison is exact: a kind written "SRTM" is passed over.
        if (fields[1] == "srtm") srtm.push_back({fields[2], address});
        else if (fields[1] == "land") land.push_back({fields[2], address});
    }
}

// Builds the controls, connects the handlers and loads last. The handlers have to be in place
// before Form_Load, because its setCurrentRow call relies on List1_Click to fill the first page
// shown.
frmPreferences::frmPreferences(QWidget* owner, bool virtualEarth, bool googleMap)
    : QDialog(owner), virtualEarth_(virtualEarth), googleMap_(googleMap) {
    setObjectName(QStringLiteral("frmPreferences"));
    setWindowTitle(ToQ(L("Opções de Internet")));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setModal(true);

    List1 = new QListWidget(this);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setFixedWidth(150);

    // Page 0: the proxy and the engine.
    auto* proxy = new QGroupBox(ToQ(L("Configuração de Proxy")), this);
    proxy->setObjectName(QStringLiteral("Frame1_2"));
    // Frame numbers run against the list: entry 0 shows frame 2, entry 1 frame 1 and the later
    // entries frame 0.
    Frame1.Add(2, proxy);
    Check3 = new QCheckBox(ToQ(L("Utilizar Proxy")), proxy);
    Check3->setObjectName(QStringLiteral("Check3"));
    Text7 = new QLineEdit(proxy);
    Text7->setObjectName(QStringLiteral("Text7"));
    Text8 = new QLineEdit(proxy);
    Text8->setObjectName(QStringLiteral("Text8"));
    Text8->setFixedWidth(70);
    ProxyUser = new QLineEdit(proxy);
    ProxyUser->setObjectName(QStringLiteral("ProxyUser"));
    ProxyPassword = new QLineEdit(proxy);
    ProxyPassword->setObjectName(QStringLiteral("ProxyPassword"));
    ProxyPassword->setEchoMode(QLineEdit::Password);
    Check8 = new QCheckBox(ToQ(L("FTP Passivo")), proxy);
    Check8->setObjectName(QStringLiteral("Check8"));
    Check1 = new QCheckBox(ToQ(L("FTP direto")), proxy);
    Check1->setObjectName(QStringLiteral("Check1"));
    Text2 = new QLineEdit(proxy);
    Text2->setObjectName(QStringLiteral("Text2"));
    {
        auto* g = new QGridLayout(proxy);
        g->addWidget(Check3, 0, 0, 1, 2);
        g->addWidget(new QLabel(ToQ(L("Nome do Proxy")), proxy), 1, 0);
        g->addWidget(new QLabel(ToQ(L("Porta")), proxy), 1, 1);
        g->addWidget(Text7, 2, 0);
        g->addWidget(Text8, 2, 1);
        g->addWidget(new QLabel(ToQ(L("Usuário")), proxy), 3, 0);
        g->addWidget(new QLabel(ToQ(L("Senha")), proxy), 3, 1);
        g->addWidget(ProxyUser, 4, 0);
        g->addWidget(ProxyPassword, 4, 1);
        g->addWidget(Check8, 5, 0, 1, 2);
        g->addWidget(Check1, 6, 0, 1, 2);
        g->addWidget(new QLabel(ToQ(L("User Agent")), proxy), 7, 0, 1, 2);
        g->addWidget(Text2, 8, 0, 1, 2);
        g->setRowStretch(9, 1);
    }

    // Page 1: the version check.
    auto* update = new QGroupBox(ToQ(L("Atualização")), this);
    update->setObjectName(QStringLiteral("Frame1_1"));
    Frame1.Add(1, update);
    Check4 = new QCheckBox(ToQ(L("Verificar sempre que o programa iniciar")), update);
    Check4->setObjectName(QStringLiteral("Check4"));
    Check6 = new QCheckBox(ToQ(L(UpdateSiteAddress())), update);
    Check6->setObjectName(QStringLiteral("Check6"));
    Check5 = new QCheckBox(update);
    Check5->setObjectName(QStringLiteral("Check5"));
    // Hidden, but still filled on load and read on OK, so UpdateSite1 keeps its value when the
    // dialog is confirmed.
    Check5->hide();
    {
        auto* v = new QVBoxLayout(update);
        v->addWidget(Check4);
        v->addWidget(Check6);
        v->addStretch(1);
    }

    // Pages 2..8: policy, local folder and, for the tiles, the source.
    auto* data = new QGroupBox(this);
    data->setObjectName(QStringLiteral("Frame1_0"));
    Frame1.Add(0, data);
    const char* policies[3] = {"Baixar da Internet se um arquivo não for achado localmente",
                               "Baixar da Internet e gravar se um arquivo não for achado localmente",
                               "Utilizar apenas arquivos locais"};
    auto* dv = new QVBoxLayout(data);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(ToQ(L(policies[i])), data);
        b->setObjectName(QStringLiteral("Option1_%1").arg(i));
        // The button's index is the policy value that is stored. Radio buttons under one parent
        // exclude each other, so no separate group is needed.
        Option1.Add(i, b);
        dv->addWidget(b);
    }
    dv->addWidget(new QLabel(ToQ(L("Caminho dos arquivos locais")), data));
    Text1 = new QLineEdit(data);
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1 = new QPushButton(ToQ(L("Procurar...")), data);
    Command1->setObjectName(QStringLiteral("Command1"));
    // Keeps Enter on Command3 while this button has the focus.
    Command1->setAutoDefault(false);
    {
        auto* row = new QHBoxLayout;
        row->addWidget(Text1, 1);
        row->addWidget(Command1);
        dv->addLayout(row);
    }
    Frame3 = new QGroupBox(ToQ(L("Diretório FTP")), data);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    {
        auto* g = new QVBoxLayout(Frame3);
        for (int i = 0; i < 2; ++i) {
            auto* c = new QComboBox(Frame3);
            c->setObjectName(QStringLiteral("Combo1_%1").arg(i));
            // Index 0 belongs to page 2 and index 1 to page 3; List1_Click relies on that offset
            // of two.
            Combo1.Add(i, c);
            auto* t = new QLineEdit(Frame3);
            t->setObjectName(QStringLiteral("Text3_%1").arg(i));
            Text3.Add(i, t);
            g->addWidget(c);
            g->addWidget(t);
        }
    }
    dv->addWidget(Frame3);
    dv->addStretch(1);

    Command3 = new QPushButton(ToQ(L("OK")), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setDefault(true);
    Command5 = new QPushButton(ToQ(L("Cancelar")), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setAutoDefault(false);

    auto* right = new QVBoxLayout;
    // The three frames sit in one column, which works because List1_Click leaves at most one of
    // them visible.
    for (int i : {2, 1, 0}) right->addWidget(Frame1(i));
    right->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Command3);
    buttons->addWidget(Command5);
    right->addLayout(buttons);
    auto* top = new QHBoxLayout(this);
    top->addWidget(List1);
    top->addLayout(right, 1);
    // A fixed size keeps the window from changing when a page with fewer controls is chosen.
    setFixedSize(640, 400);

    connect(List1, &QListWidget::currentRowChanged, this, [this](int) { List1_Click(); });
    Option1.Connect(&QRadioButton::clicked, [this](int i) { Option1_Click(i); });
    OnChange(Text1, [this] { Text1_Change(); });
    OnClick(Command1, [this] { Command1_Click(); });
    for (int i = 0; i < 2; ++i) {
        OnClick(Combo1(i), [this, i] { Combo1_Click(i); });
        OnChange(Text3(i), [this, i] { Text3_Change(i); });
    }
    OnClick(Check3, [this] { Check3_Click(); });
    OnClick(Command3, [this] { Command3_Click(); });
    OnClick(Command5, [this] { Command5_Click(); });

    Form_Load();
    if (QWidget* o = parentWidget()) PlaceOverOwner(*this, *o);
}

// The order matters: the address lists must be complete before an entry is selected, and the page
// arrays filled before List1_Click shows a page out of them.
void frmPreferences::Form_Load() {
    loading_ = true;
    TranslateForm(this);
    std::vector<InternetSourceLine> srtm, land;
    const std::string dat = FindFileNoCase(ProgramFolder() + "internet.dat");
    // When internet.dat is missing or cannot be opened, both lists stay empty and each combo
    // offers "Outro" alone.
    if (!dat.empty()) {
        QFile f(PathToQ(dat));
        // The file is read whole up to 16 MiB; a longer one is read that far.
        if (f.open(QIODevice::ReadOnly)) ReadInternetSources(f.read(16 << 20).toStdString(), srtm, land);
    }
    for (const auto& s : srtm) {
        ListAdd(Combo1(0), s.name);
        srtmUrls_.push_back(s.address);
    }
    for (const auto& s : land) {
        ListAdd(Combo1(1), s.name);
        landUrls_.push_back(s.address);
    }
    // "Outro" stands for a typed address. The address lists get an extra element for it below, so
    // that a combo index and a vector index mean the same entry.
    for (int i = 0; i < 2; ++i) ListAdd(Combo1(i), L("Outro"));
    srtmUrls_.emplace_back();
    landUrls_.emplace_back();
    srtmSource_ = SrtmInternetSource;
    landSource_ = LcvInternetSource;
    // The stored address goes in before the choice is made, because "Outro" leaves the box as it
    // is and must still show that address.
    SetText(Text3(0), srtmSource_);
    SetText(Text3(1), landSource_);
    // Selects the first entry whose address equals the source; the last entry is kept out of the
    // search and serves as the fallback. With two listed addresses and "Outro", a source equal to
    // the second selects 1 and an unknown one selects 2.
    auto select = [this](int i, const std::vector<std::string>& urls, const std::string& source) {
        int at = static_cast<int>(urls.size()) - 1;
        for (size_t k = 0; k + 1 < urls.size(); ++k)
            if (urls[k] == source) {
                at = static_cast<int>(k);
                break;
            }
        SetListIndex(Combo1(i), at);
    };
    select(0, srtmUrls_, SrtmInternetSource);
    select(1, landUrls_, LcvInternetSource);

    // The position here is the page number PageOf expects: SRTM is 2 and Toporama 6.
    const char* pages[7] = {"Proxy", "Atualização", "SRTM", "Cobertura terrestre", "OpenStreetMap", "NationalMap",
                            "Toporama"};
    for (const char* p : pages) List1->addItem(ToQ(L(p)));
    // An entry is added even without the service, so that Google Map is row 8 whether or not
    // Virtual Earth is offered.
    List1->addItem(virtualEarth_ ? QStringLiteral("Virtual Earth") : QString());
    List1->addItem(googleMap_ ? QStringLiteral("Google Map") : QString());

    // The user name and password a proxy may carry ("user:password@host:port") have boxes of
    // their own: the name and port boxes never show them.
    const ProxyBoxes proxyBoxes = ProxyBoxesOf(ProxyAddress);
    SetText(Text7, proxyBoxes.name);
    SetText(Text8, proxyBoxes.port);
    SetText(ProxyUser, proxyBoxes.user);
    SetText(ProxyPassword, proxyBoxes.password);
    SetText(Text2, HttpUserAgent);
    SetCheckValue(Check3, ProxyAddress.empty() ? 0 : 1);
    // Called directly so that the four proxy boxes are enabled or greyed to suit the tick just
    // set.
    Check3_Click();
    SetCheckValue(Check8, (FtpFlags & 1) ? 1 : 0);
    SetCheckValue(Check1, (FtpFlags & 2) ? 1 : 0);
    SetCheckValue(Check5, UpdateSite1 ? 1 : 0);
    SetCheckValue(Check6, UpdateSite2 ? 1 : 0);
    SetCheckValue(Check4, UpdateAtStart ? 1 : 0);
    for (int p = 2; p < kPages; ++p) {
        const PageValues v = PageOf(p);
        // The value picks a radio button, so it must lie in 0..2. A stored 7 is shown as 2, and OK
        // then writes 2 back.
        pageModes_[static_cast<size_t>(p)] = std::clamp<int16_t>(*v.mode, 0, 2);
        pagePaths_[static_cast<size_t>(p)] = *v.folder;
    }
    loading_ = false;
    PreferencesPage = static_cast<int16_t>(std::clamp<int>(PreferencesPage, 0, kPages - 1));
    const int page = PreferencesPage;
    // setCurrentRow sends no signal when the row is already current, and the page would stay
    // unfilled, so that case calls the handler itself.
    if (List1->currentRow() == page) List1_Click();
    else List1->setCurrentRow(page);
}

void frmPreferences::List1_Click() {
    const int page = List1->currentRow();
    // currentRow is -1 when no entry is current, which must not reach the arrays.
    if (page < 0 || page >= kPages) return;
    // Set before the boxes are filled, since their handlers write to the page named here.
    PreferencesPage = static_cast<int16_t>(page);
    const int shown = page == 0 ? 2 : page == 1 ? 1 : 0;
    if (page >= 2) {
        // Filling Text1 can set off its change handler; while the flag is up Text1_Change ignores
        // that.
        loading_ = true;
        // Command1_Click reads this title back to name the data in its prompt.
        Frame1(0)->setTitle(List1->item(page)->text());
        SetOptionValue(Option1(pageModes_[static_cast<size_t>(page)]), true);
        SetText(Text1, PathToQ(pagePaths_[static_cast<size_t>(page)]));
        Frame3->setVisible(page == 2 || page == 3);
        loading_ = false;
    }
    for (int i = 0; i < 2; ++i) {
        // Page 2 shows pair 0 and page 3 pair 1; on the other pages both pairs are hidden.
        Combo1(i)->setVisible(page == i + 2);
        Text3(i)->setVisible(page == i + 2);
    }
    // An empty entry (pages 7 and 8 without their service) shows no frame at all.
    const bool empty = List1->item(page)->text().isEmpty();
    for (int i = 0; i < 3; ++i) Frame1(i)->setVisible(i == shown && !empty);
}

// loading_ is not tested, because a click while a page is being filled would only store the value
// already there.
void frmPreferences::Option1_Click(int index) {
    const int page = PreferencesPage;
    if (page < 2 || page >= kPages || index < 0 || index > 2) return;
    pageModes_[static_cast<size_t>(page)] = static_cast<int16_t>(index);
}

// Takes the folder into the page's element as it is typed, so switching pages loses nothing and
// the shared setting waits for OK.
void frmPreferences::Text1_Change() {
    const int page = PreferencesPage;
    if (loading_ || page < 2 || page >= kPages) return;
    pagePaths_[static_cast<size_t>(page)] = PathFromQ(Text1->text());
}

void frmPreferences::Command1_Click() {
    const std::string caption = FromQ(Frame1(0)->title());
    const std::string chosen =
        PickFolder(L("Digite o caminho para o diretório ") + caption, BIF_NEWDIALOGSTYLE, PathFromQ(Text1->text()));
    // An empty result leaves the folder alone. A chosen one counts through Text1_Change, as OK
    // reads pagePaths_ and not the box.
    if (!chosen.empty()) SetText(Text1, PathToQ(chosen));
}

// A listed source puts its address in the box and greys it. "Outro" opens the box and leaves the
// address there as a starting text.
void frmPreferences::Combo1_Click(int index) {
    QComboBox* c = Combo1(index);
    QLineEdit* t = Text3(index);
    if (!c || !t) return;
    const std::vector<std::string>& urls = index == 0 ? srtmUrls_ : landUrls_;
    const int at = c->currentIndex();
    if (at < 0) return;
    if (at == c->count() - 1) {
        t->setEnabled(true);
        return;
    }
    t->setEnabled(false);
    if (static_cast<size_t>(at) < urls.size()) SetText(t, urls[static_cast<size_t>(at)]);
}

// The index alone names the source to change, so neither the page shown nor loading_ matters. The
// combo does not follow the text: a typed address equal to a listed one stays under "Outro" until
// the next load selects its entry.
void frmPreferences::Text3_Change(int index) {
    const std::string text = Trim(FromQ(Text3(index)->text()));
    (index == 0 ? srtmSource_ : landSource_) = text;
}

// Only greys the boxes. Their texts stay, so ticking again brings the proxy back, while OK ignores
// them as long as the box is unticked.
void frmPreferences::Check3_Click() {
    const bool on = CheckValue(Check3) == 1;
    Text7->setEnabled(on);
    Text8->setEnabled(on);
    ProxyUser->setEnabled(on);
    ProxyPassword->setEnabled(on);
}

// Works in three stages: check the proxy, set the globals, save from the globals. The saving lines
// read what the middle stage wrote, so they must stay after it.
void frmPreferences::Command3_Click() {
    // A ticked proxy with neither name nor port means none: ":" would make every download fail.
    // Boxes that make no proxy are refused with a word before anything changes.
    std::string proxy;
    // Left unticked, proxy stays empty and so clears a proxy set earlier.
    if (CheckValue(Check3) == 1) {
        const ProxyBoxes boxes{FromQ(Text7->text()), FromQ(Text8->text()), FromQ(ProxyUser->text()),
                               FromQ(ProxyPassword->text())};
        std::string refusal;
        proxy = ProxyTextOfBoxes(boxes, &refusal);
        if (!refusal.empty()) {
            LangMsgBox(refusal, mb::Exclamation);
            return;
        }
    }
    ProxyAddress = proxy;
    HttpUserAgent = Trim(FromQ(Text2->text()));
    // Dropped after the proxy and agent are set, so that the next download does not go on with a
    // session opened under the old ones.
    CloseInternetSession();
    // Replaces the two low bits and leaves the others: a value of 5 with only Check1 ticked gives
    // 4 | 2 = 6.
    FtpFlags = static_cast<int16_t>((FtpFlags & ~3) | (CheckValue(Check8) == 1 ? 1 : 0) | (CheckValue(Check1) == 1 ? 2 : 0));
    // Covers pages 7 and 8 even when their entries are empty; their folders then go back as
    // loaded, and their policies too apart from being held to 0..2.
    for (int p = 2; p < kPages; ++p) {
        const PageValues v = PageOf(p);
        *v.mode = pageModes_[static_cast<size_t>(p)];
        *v.folder = pagePaths_[static_cast<size_t>(p)];
    }
    SrtmInternetSource = srtmSource_;
    LcvInternetSource = landSource_;
    UpdateSite1 = CheckValue(Check5) == 1;
    UpdateSite2 = CheckValue(Check6) == 1;
    UpdateAtStart = CheckValue(Check4) == 1;

    SaveSettingPath("OpenStreetMapPath", OpenStreetMapFolder);
    SaveSettingValue("OpenStreetMapSave", PolicyText(OpenStreetMapMode));
    SaveSettingPath("NationalMapPath", NationalMapFolder);
    SaveSettingValue("NationalMapSave", PolicyText(NationalMapMode));
    SaveSettingPath("ToporamaPath", ToporamaFolder);
    SaveSettingValue("ToporamaSave", PolicyText(ToporamaMode));
    SaveSettingPath("VirtualEarthPath", VirtualEarthFolder);
    SaveSettingValue("VirtualEarthSave", PolicyText(VirtualEarthMode));
    SaveSettingPath("GoogleMapPath", GoogleMapFolder);
    SaveSettingValue("GoogleMapSave", PolicyText(GoogleMapMode));
    // The keys look alike but differ: SRTMinternetPath holds the source address, SRTMlocalPath the
    // folder and SRTMinternet the policy. The LCV keys follow the same pattern.
    SaveSettingValue("SRTMinternetPath", SrtmInternetSource);
    SaveSettingPath("SRTMlocalPath", SrtmLocalFolder);
    SaveSettingValue("SRTMinternet", PolicyText(SrtmInternetMode));
    SaveSettingValue("LCVinternetPath", LcvInternetSource);
    SaveSettingPath("LCVlocalPath", LcvLocalFolder);
    SaveSettingValue("LCVinternet", PolicyText(LcvInternetMode));
    SaveSettingValue("WWWsite1", FlagText(UpdateSite1));
    SaveSettingValue("WWWsite2", FlagText(UpdateSite2));
    SaveSettingValue("WWWstart", FlagText(UpdateAtStart));
    SaveSettingValue("Proxyname", ProxyAddress);
    SaveSettingValue("UserAgent", HttpUserAgent);
    // Whatever the key's name suggests, it holds the FTP bits: with both FTP boxes ticked and no
    // other bit set, " 3" is stored.
    SaveSettingValue("ProxyFlag", PolicyText(FtpFlags));
    accept();
}

// There is nothing to undo, since the edits live in members and controls of the dialog.
// PreferencesPage has followed the list, though, and keeps the last page shown.
void frmPreferences::Command5_Click() { reject(); }

}  // namespace vantrel
