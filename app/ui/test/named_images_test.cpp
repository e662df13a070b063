// The named images: every picture of the resource table draws something,
// every member of a family drawn in code draws a picture of its own, every
// name the code asks for has its picture (by a literal, or built from a
// base and a state the code adds: "<base>" + "-hover" / "-normal" / ...),
// and the settings window's pages (the check boxes' "勾选框_已勾选" and
// "勾选框_未勾选", the About page's logo) and the main window's side bar show
// the pictures they name.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QRegularExpression>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "chat/chatimages.h"
#include "named_picture_checks.h"
#include "master/masterviewcontroller.h"
#include "meetinglist/meetinginformationviewcontroller.h"
#include "meetinglist/meetinglistviewcontroller.h"
#include "meetingpanels/devicenamecell.h"
#include "meetingpanels/recstatusviewcontroller.h"
#include "settings_gui_fixture.h"
#include "orb/orbmodel.h"
#include "settings/loginsettingviewcontroller.h"
#include "settings/loginsettingwindowcontroller.h"

namespace orbuitest {
namespace named_images_test_local {

using orbui::LoginSettingViewController;
using orbui::LoginSettingWindowController;

// Whether a picture has ink: some pixel not fully transparent.
bool HasInk(const QPixmap& pixmap) {
  const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) > 0) return true;
    }
  }
  return false;
}

// The names of the resource table (":/chatimages/<name>.png").
std::set<QString> TableNames() {
  (void)orbui::hasChatImage(QStringLiteral("消息提示"));  // registers the resource
  std::set<QString> names;
  for (const QString& file : QDir(QStringLiteral(":/chatimages")).entryList(QDir::Files)) {
    if (file.endsWith(QStringLiteral(".png"))) names.insert(file.chopped(4));
  }
  return names;
}

// The states the code adds to a base name.
const char* const kStates[] = {"-normal", "-hover", "-down", "-disable"};

bool IsState(const QString& text) {
  for (const char* state : kStates) {
    if (text == QLatin1String(state)) return true;
  }
  return false;
}

// A text that may name a picture: it holds a CJK character.
bool ImageLike(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff) return true;
  }
  return false;
}

// A text that may name a picture: image-like or the video views'
// "staticPicture"; neither a template ("%1...") nor a base's first part
// ("三角箭头-下-").
bool NameLike(const QString& text) {
  if (text.contains(QRegularExpression(QStringLiteral("%[1-9]"))) || text.endsWith(QLatin1Char('-'))) return false;
  return ImageLike(text) || text == QStringLiteral("staticPicture");
}

// Whether a name ends in a state already ("-hover", ...).
bool HasState(const QString& name) {
  for (const char* state : kStates) {
    if (name.endsWith(QLatin1String(state))) return true;
  }
  return false;
}

// The functions that show, draw or hand on a named picture.
#define NAMED_IMAGES_READER_CALLS                                                                            \
  "setImageName|setImageOf|getImageByImageName|getImageByName|getImageByImageNamed|setNamedImage|"             \
  "setNamedFrame|sharingImage|setSharingImage|setButtonImage|showImageNamed|setMicrophoneImage|showMicImage|"  \
  "showNoStreamImage|bigVideoImage|drawnImage|setPortraitImageName|chatImage|look|showBackFace|setImage|"      \
  "upgradeImageLabel"
const char kReaderCalls[] = NAMED_IMAGES_READER_CALLS;
const char kReaders[] = "\\b(?:" NAMED_IMAGES_READER_CALLS
                        ")\\(|"
                        "\\bsetProperty\\(\\s*\"imageName\"|"
                        "\\b\\w*[iI]mage(?:Name)?\\s*=[^=]";
#undef NAMED_IMAGES_READER_CALLS

// Every source file (*.cpp, *.h) under the folder, read: `visit(path, text)`.
// A file that does not open fails the test.
void ForEachSourceText(const QString& folder, const std::function<void(const QString&, const QString&)>& visit) {
  QDirIterator files(folder, {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                     QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    visit(path, QString::fromUtf8(file.readAll()));
  }
}

// The names asked for in one source file's text through the pictures'
// readers (kReaders, or an assignment to an image name): in a statement
// that calls one, each name-like literal, named constant of the file
// (kName = "...") or local text the file fills with literals is a name, or,
// when the statement also holds state literals, a base those states are
// added to; a base whose state comes from a variable (a literal that is no
// name by itself) takes each state the file writes. The side bar's names
// ("主界面-...") are the main window's constants.
// The named constants of a text (kName = "..."): name-like values only.
std::map<QString, std::vector<QString>> Constants(const QString& text) {
  const QRegularExpression constant(QStringLiteral(
      R"re(\b(k\w+)(?:\[\])?\s*=\s*(?:QStringLiteral\(\s*)?"((?:[^"\\]|\\.)*)")re"));
  std::map<QString, std::vector<QString>> found;
  for (auto it = constant.globalMatch(text); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    if (NameLike(m.captured(2))) found[m.captured(1)].push_back(m.captured(2));
  }
  return found;
}

// `shared`: the constants of the headers the file may use (its own win).
std::set<QString> VariableNames(const QString& text, bool sideBar,
                                const std::map<QString, std::vector<QString>>& shared = {}) {
  const QRegularExpression reader(QString::fromLatin1(kReaders));
  const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*)")re"));
  const QRegularExpression local(QStringLiteral(R"re(\bQString\s+(\w+)\s*=([^;]*))re"));
  const QRegularExpression identifier(QStringLiteral(R"re(\b[A-Za-z_]\w*\b)re"));
  QString code = text;
  code.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
  std::set<QString> fileStates;
  for (auto it = literal.globalMatch(code); it.hasNext();) {
    const QString l = it.next().captured(1);
    if (IsState(l)) fileStates.insert(l);
  }
  // The file's named texts: constants and locals filled with literals.
  std::map<QString, std::vector<QString>> texts = Constants(code);
  for (const auto& [name, values] : shared) texts.emplace(name, values);
  for (auto it = local.globalMatch(code); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    for (auto l = literal.globalMatch(m.captured(2)); l.hasNext();) {
      const QString value = l.next().captured(1);
      if (NameLike(value)) texts[m.captured(1)].push_back(value);
    }
  }
  // Names in any letters, known by where they are passed: a literal that is
  // a reader's last argument, or the value given to the "imageName"
  // property; each is a base like the name-like literals below.
  // "portrait128" marks a portrait drawn from a contact's own bytes, no
  // picture of the table.
  std::set<QString> passed;
  const QRegularExpression lastArgument(
      QStringLiteral(R"re(\b(?:%1)\((?:[^;()]*?,\s*)?(?:QStringLiteral\(\s*)?"([^"\\]*)"\s*\)?\s*\))re")
          .arg(QString::fromLatin1(kReaderCalls)));
  const QRegularExpression propertyValue(
      QStringLiteral(R"re(\bsetProperty\(\s*"imageName"\s*,\s*(?:QStringLiteral\(\s*)?"([^"\\]*)")re"));
  for (const QRegularExpression* where : {&lastArgument, &propertyValue}) {
    for (auto it = where->globalMatch(code); it.hasNext();) {
      const QString name = it.next().captured(1);
      if (!name.isEmpty() && !IsState(name) && !name.endsWith(QLatin1Char('-')) &&
          !name.contains(QRegularExpression(QStringLiteral("%[1-9]"))) && name != QStringLiteral("portrait128")) {
        passed.insert(name);
      }
    }
  }
  std::set<QString> names;
  for (const QString& statement : code.split(QRegularExpression(QStringLiteral("[;{}]")))) {
    if (sideBar) {
      for (auto it = literal.globalMatch(statement); it.hasNext();) {
        const QString l = it.next().captured(1);
        if (l.startsWith(QStringLiteral("主界面-")) && !l.endsWith(QLatin1Char('-'))) names.insert(l);
      }
    }
    if (!reader.match(statement).hasMatch()) continue;
    std::vector<QString> bases;
    std::vector<QString> states;
    // The sharing bar's helper adds the state of the pointer.
    if (statement.contains(QStringLiteral("stateImageName("))) {
      states = {QStringLiteral("-normal"), QStringLiteral("-hover")};
    }
    for (auto it = literal.globalMatch(statement); it.hasNext();) {
      const QString l = it.next().captured(1);
      if (IsState(l)) {
        states.push_back(l);
      } else if (NameLike(l) || passed.count(l) != 0) {
        bases.push_back(l);
      }
    }
    QString bare = statement;
    bare.remove(literal);
    for (auto it = identifier.globalMatch(bare); it.hasNext();) {
      const auto found = texts.find(it.next().captured(0));
      if (found != texts.end()) bases.insert(bases.end(), found->second.begin(), found->second.end());
    }
    for (const QString& base : bases) {
      if (!states.empty() && !HasState(base)) {
        for (const QString& state : states) names.insert(base + state);
      } else if (!orbui::namedPicture(base).isNull() || fileStates.empty() || HasState(base)) {
        names.insert(base);
      } else {
        for (const QString& state : fileStates) names.insert(base + state);
      }
    }
  }
  return names;
}

QImage Pixels(const QPixmap& pixmap) { return pixmap.toImage().convertToFormat(QImage::Format_ARGB32); }

class NamedImagesTest : public SettingsWindowTest {};

TEST_F(NamedImagesTest, EveryMemberOfAFamilyDrawnInCodePaintsAPictureOfItsOwn) {
  // The names two screens give two pictures: the history list's
  // triangles (the table's) and the meeting toolbar's upward arrow at rest
  // and the sharing bar's downward one (drawn for the bars, read through
  // the bars' own readers only).
  const std::set<QString> shared = {QStringLiteral("三角箭头-normal"), QStringLiteral("三角箭头-下-normal")};
  std::set<QString> table = TableNames();
  for (const QString& name : shared) table.erase(name);
  // The video views draw the same marks and pictures, each at its size.
  std::set<QString> drawn;
  for (const orbui::DrawnImageFamily& family : orbui::drawnImageFamilies()) {
    SCOPED_TRACE(family.family.toStdString());
    ASSERT_GE(family.names.size(), 1);
    std::vector<std::pair<QString, QImage>> pictures;
    for (const QString& name : family.names) {
      const bool first = drawn.insert(name).second;
      EXPECT_EQ(table.count(name), 0u) << name.toStdString() << " is also in the table";
      const QPixmap pixmap = family.draw(name);
      ASSERT_FALSE(pixmap.isNull()) << name.toStdString();
      EXPECT_TRUE(HasInk(pixmap)) << name.toStdString() << " is blank";
      if (first && shared.count(name) == 0) {
        EXPECT_EQ(Pixels(orbui::namedPicture(name)), Pixels(pixmap)) << name.toStdString();
      }
      for (const auto& [other, picture] : pictures) {
        EXPECT_NE(picture, Pixels(pixmap)) << name.toStdString() << " draws the picture of " << other.toStdString();
      }
      pictures.emplace_back(name, Pixels(pixmap));
    }
  }
  // A name of no family and not in the table has no picture, in any
  // family's drawing either.
  EXPECT_TRUE(orbui::namedPicture(QStringLiteral("会议管理-pressed")).isNull());
  for (const orbui::DrawnImageFamily& family : orbui::drawnImageFamilies()) {
    EXPECT_TRUE(family.draw(QStringLiteral("麦克风-半开-台标")).isNull()) << family.family.toStdString();
  }
  EXPECT_TRUE(orbui::namedPicture(QStringLiteral("no such picture")).isNull());
}

TEST_F(NamedImagesTest, EveryNameTheCodeBuildsHasAPicture) {
  // The window's sources and its presenters' (which name the rows' pictures).
  const QString window = QStringLiteral(ORBUI_GOLDEN_DIR "/../../src");
  const QString presenters = QStringLiteral(ORBUI_GOLDEN_DIR "/../../presenters/src");
  // The presenters' headers' constants ("录像暂停", ...).
  std::map<QString, std::vector<QString>> shared;
  QDirIterator headers(QStringLiteral(ORBUI_GOLDEN_DIR "/../../presenters/include"), {QStringLiteral("*.h")},
                       QDir::Files, QDirIterator::Subdirectories);
  while (headers.hasNext()) {
    QFile header(headers.next());
    ASSERT_TRUE(header.open(QIODevice::ReadOnly));
    for (const auto& [name, values] : Constants(QString::fromUtf8(header.readAll()))) shared.emplace(name, values);
  }
  std::set<QString> seen;
  int files = 0;
  for (const QString& sources : {window, presenters}) {
    QDirIterator it(sources, {QStringLiteral("*.cpp")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString path = it.next();
      const QString relative = QDir(sources).relativeFilePath(path);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
      ++files;
      for (const QString& name :
           VariableNames(QString::fromUtf8(file.readAll()), relative.startsWith(QStringLiteral("master/")), shared)) {
        seen.insert(name);
        EXPECT_FALSE(orbui::namedPicture(name).isNull())
            << "no picture named \"" << name.toStdString() << "\" (" << relative.toStdString() << ")";
      }
    }
  }
  EXPECT_GE(files, 100);
  // Names the code builds from a base and a state, through constants and
  // locals, across the video views, the meeting and booking lists and the
  // forms, and the side bar's.
  for (const char* name :
       {"静音-开启-hover", "扬声器-关闭-normal", "工具栏开始录像", "静音-与会方列表-hover", "取消静音-与会方列表-normal",
        "主界面-通讯录-down", "主界面-设置-hover", "主界面-发起会议-hover", "麦克风-关-台标", "台标动态麦克风",
        "共享静态图片", "RTC电话静态图片", "staticPicture", "RTC音频图片", "RTC电话图片", "三角箭头-下-hover",
        "向左翻页-disable", "向右翻页-hover", "向上翻页-normal", "向下翻页-disable", "空闲会议", "正在召开会议",
        "会议日程-电话-hover", "会议日程-更多-normal", "会议日程-返回会议-normal", "会议日程-添加成员-down",
        "会议日程-会议时长-normal", "弹框面板输入框-长-hover", "弹框面板输入框-中-normal", "下拉小三角白底-disabled",
        "默认头像64-离线", "静音-关闭-hover", "停止协作-normal", "预约会议-详情", "画面切换_画廊_normal", "已关注-hover",
        "小按钮-normal", "录像停止", "警告", "单选_已选", "选中", "清除搜索", "刷新", "返回会议-会议详情-hover", "临时麦克风",
        "勾选框_未勾选", "录像暂停", "录像继续", "密码-对", "明文-normal", "AppIcon", "clarivoUpgradeLogo",
        "Vudederorar"}) {
    EXPECT_EQ(seen.count(QString::fromUtf8(name)), 1u) << name << " is not found by the scan";
  }
}

TEST_F(NamedImagesTest, NoNameIsBuiltFromATemplate) {
  // A name made by filling a template ("默认头像%1-%2") is no name the scan
  // can check: every template whose filled forms would name a picture
  // fails here (the code takes its names from a declared list instead).
  std::set<QString> names = TableNames();
  for (const orbui::DrawnImageFamily& family : orbui::drawnImageFamilies()) {
    names.insert(family.names.begin(), family.names.end());
  }
  const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\]|\\.)*%[1-9](?:[^"\\]|\\.)*)")re"));
  int templates = 0;
  for (const char* folder : {"/../../src", "/../../presenters/src"}) {
    const QString sources = QStringLiteral(ORBUI_GOLDEN_DIR) + QString::fromLatin1(folder);
    ASSERT_NO_FATAL_FAILURE(ForEachSourceText(sources, [&](const QString& path, const QString& text) {
      for (auto m = literal.globalMatch(text); m.hasNext();) {
        const QString shape = m.next().captured(1);
        if (!ImageLike(shape)) continue;
        ++templates;
        QStringList pieces = shape.split(QRegularExpression(QStringLiteral(R"re(%[1-9])re")));
        for (QString& piece : pieces) piece = QRegularExpression::escape(piece);
        const QString pattern = pieces.join(QStringLiteral(".+"));
        const QRegularExpression filled(QStringLiteral("^") + pattern + QStringLiteral("$"));
        for (const QString& name : names) {
          EXPECT_FALSE(filled.match(name).hasMatch())
              << "\"" << shape.toStdString() << "\" builds the picture name \"" << name.toStdString() << "\" ("
              << QDir(sources).relativeFilePath(path).toStdString() << ")";
        }
      }
    }));
  }
  EXPECT_GE(templates, 10) << "the scan found the window's text templates";
}

TEST_F(NamedImagesTest, TheListsPanelsAndMarksShowThePicturesTheyName) {
  orb::OrbModel::setIsInFocusMode(false);
  auto* list = orbui::OrbViewController::shareInstance<orbui::MeetingListViewController>();
  list->loadViewIfNeeded();
  auto* information = orbui::OrbViewController::shareInstance<orbui::MeetingInformationViewController>();
  information->loadViewIfNeeded();
  orbui::DeviceNameCell cell;
  auto* strip = orbui::RecStatusViewController::shareInstance();
  for (QWidget* control :
       std::initializer_list<QWidget*>{list->clearSearchButton, list->refreshButton, information->cameraButton,
                                       information->microphoneButton, cell.selectedImageView, strip->recStopButton}) {
    SCOPED_TRACE(control->objectName().toStdString());
    EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(control));
  }
  // The back button's face under its title, lighter under the pointer.
  information->backToMeetingButton->resize(120, 32);
  information->backToMeetingButton->show();
  EXPECT_TRUE(::orbuitest::named_picture_checks::DrawsItsNamedFrame(information->backToMeetingButton));
  orbui::setNamedFrame(information->backToMeetingButton, QStringLiteral("返回会议-会议详情-hover"));
  EXPECT_TRUE(::orbuitest::named_picture_checks::DrawsItsNamedFrame(information->backToMeetingButton));
}

TEST_F(NamedImagesTest, TheSideBarShowsThePicturesItNames) {
  orb::OrbModel::setIsInFocusMode(false);
  auto* page = orbui::OrbViewController::shareInstance<orbui::MasterViewController>();
  page->loadViewIfNeeded();
  for (QPushButton* b : {page->homepageButton, page->meetingButton, page->historyButton, page->contactsButton,
                         page->settingButton, page->protraitButton}) {
    const QString name = b->property("imageName").toString();
    SCOPED_TRACE(b->objectName().toStdString() + " " + name.toStdString());
    ASSERT_TRUE(orbui::hasChatImage(name)) << "no picture";
    EXPECT_FALSE(b->icon().isNull()) << "the button shows no picture";
  }
}

TEST_F(NamedImagesTest, EveryPictureOfTheTableDrawsSomething) {
  const std::set<QString> names = TableNames();
  ASSERT_GE(names.size(), 70u);
  for (const QString& name : names) {
    const QPixmap pixmap = orbui::chatImage(name);
    EXPECT_FALSE(pixmap.isNull()) << name.toStdString();
    EXPECT_TRUE(HasInk(pixmap)) << name.toStdString() << " is blank";
  }
}

TEST_F(NamedImagesTest, EveryNameTheCodeAsksForByItsTextHasAPicture) {
  // The literal names handed to the table's readers, and the named-image
  // constants of the settings pages, across the window's sources.
  const std::set<QString> names = TableNames();
  const QString sources = QStringLiteral(ORBUI_GOLDEN_DIR "/../../src");
  const QRegularExpression asked(QStringLiteral(
      R"re((?:chatImage|hasChatImage|historyRowImage)\(\s*QStringLiteral\(\s*"([^"]+)"|setNamedImage\([^;]*?"([^"]+)")re"));
  const QRegularExpression constant(
      QStringLiteral(R"re(constexpr const char\* k\w*(?:Image|Logo|Ticked|Unticked|Arrow)\w* = "([^"]+)")re"));
  const QRegularExpression settingsConstant(QStringLiteral(R"re(const char\* const k\w+ = "(勾选框[^"]*)")re"));
  std::set<QString> seen;
  ASSERT_NO_FATAL_FAILURE(ForEachSourceText(sources, [&](const QString& path, const QString& text) {
    const bool settings = path.contains(QStringLiteral("/settings/"));
    for (const QRegularExpression* re : {&asked, &constant, &settingsConstant}) {
      if (re != &asked && !settings) continue;
      for (auto it = re->globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        seen.insert(name);
        EXPECT_TRUE(names.count(name) == 1) << "no picture named \"" << name.toStdString() << "\" ("
                                             << path.toStdString() << ")";
      }
    }
  }));
  for (const char* name : {"勾选框_已勾选", "勾选框_未勾选", "关于logo", "聊天发消息-normal", "弹框面板-关闭"}) {
    EXPECT_TRUE(seen.count(QString::fromUtf8(name)) == 1 || names.count(QString::fromUtf8(name)) == 1) << name;
  }
  EXPECT_GE(seen.size(), 8u) << "the scan found the code's names";
}

TEST_F(NamedImagesTest, TheSettingsPagesShowThePicturesTheyName) {
  orb::OrbModel::setIsInFocusMode(false);
  auto* view = orbui::OrbViewController::shareInstance<LoginSettingViewController>();
  LoginSettingWindowController::frontSettingWindow();
  view->initLoginSettingViewWithLoginSuccess(true, false);
  drain();
  int named = 0;
  std::set<QString> checked;
  for (int i = 0; i < LoginSettingViewController::kPageCount; ++i) {
    QAbstractButton* button = view->settingButton(i);
    if (button->isHidden()) continue;
    button->click();
    drain();
    QWidget* page = view->settingPage(i);
    ASSERT_NE(page, nullptr);
    for (QWidget* control : page->findChildren<QWidget*>()) {
      const QString name = control->property("imageName").toString();
      if (name.isEmpty() || control->isHidden()) continue;
      ++named;
      SCOPED_TRACE(page->objectName().toStdString() + " " + control->objectName().toStdString() + " " +
                   name.toStdString());
      EXPECT_TRUE(orbui::hasChatImage(name)) << "no picture";
      // A check box draws its box as the picture of its state.
      if (auto* box = qobject_cast<QCheckBox*>(control)) {
        for (int round = 0; round < 2; ++round) {
          const QString shown = box->property("imageName").toString();
          const bool ticked = shown == QStringLiteral("勾选框_已勾选");
          EXPECT_TRUE(ticked || shown == QStringLiteral("勾选框_未勾选")) << shown.toStdString();
          const QImage drawn = box->grab().toImage().convertToFormat(QImage::Format_ARGB32);
          const QImage picture = Pixels(orbui::chatImage(shown));
          // The picture is where the box is drawn: near the left, about
          // centred in height (the fewest differing pixels of those places).
          int differing = picture.width() * picture.height();
          const int middle = (drawn.height() - picture.height()) / 2;
          for (int dy = std::max(0, middle - 3); dy <= middle + 3 && dy + picture.height() <= drawn.height(); ++dy) {
            for (int dx = 0; dx <= 6; ++dx) {
              int here = 0;
              for (int y = 0; y < picture.height(); ++y) {
                for (int x = 0; x < picture.width(); ++x) {
                  const QRgb want = picture.pixel(x, y);
                  const QRgb got = drawn.pixel(dx + x, dy + y);
                  if (qAlpha(want) == 255 &&
                      (std::abs(qRed(want) - qRed(got)) > 8 || std::abs(qBlue(want) - qBlue(got)) > 8)) {
                    ++here;
                  }
                }
              }
              differing = std::min(differing, here);
            }
          }
          EXPECT_LT(differing, 4) << shown.toStdString() << " is not what the box draws";
          orbui::showCheckBoxImage(box, !ticked);
          drain();
        }
        continue;
      }
      checked.insert(control->objectName());
      EXPECT_TRUE(::orbuitest::named_picture_checks::ShowsItsNamedPicture(control));
    }
  }
  EXPECT_GE(named, 4) << "the general page's three check boxes and the About logo";
  // The audio and video pages' list arrows.
  for (const char* arrow : {"microphoneDeviceArrowView", "speakerDeviceArrowView", "arrowImageView"}) {
    EXPECT_EQ(checked.count(QString::fromLatin1(arrow)), 1u) << arrow;
  }
}

}  // namespace named_images_test_local
}  // namespace orbuitest
