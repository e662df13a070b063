#pragma once
// Length-checked text fields.
//
// NDCustomTextField: a line edit that tells its delegate (non-owning) about
// painting, mouse presses and taking the focus, and, when given a rule,
// filters what the user types or pastes while the text changes:
// - a paste (caught where Qt pastes: the paste keys, the context menu's
//   "Paste", the middle button's selection paste, a drop; see
//   currentPaste()): the pasted text P without the characters the rule
//   refuses (and without emoji when the rule removes them), cut so the text
//   stays within the cap; the cursor after it. Typing the clipboard's text
//   is typing;
// - typing (a key, an input method's commit): when the text breaks the rule
//   (too long, a refused character, an emoji), either what was typed is
//   taken out again as far as it breaks it (kRemoveTyped: an emoji with what
//   followed it, the characters beyond the cap) or the text goes back to
//   what it was (kRestorePrevious).
// Lengths are in UTF-16 units, as QString counts them.
//
// verifyTextWithMaxLength(field, max, block): the general filter the pages
// call from their text-changed handlers: the block gets the text before the
// cursor and returns it without what the field refuses; the result is
// capped so the whole text stays within max.

#include <QLineEdit>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace orbui {

class NDCustomTextField;

class NDCustomTextFieldDelegate {
 public:
  virtual ~NDCustomTextFieldDelegate() = default;
  virtual void ndCustomTextFieldDrawRect(NDCustomTextField* field, const QRect& dirty) {}
  virtual void ndCustomTextFieldMouseDown(NDCustomTextField* field, QMouseEvent* event) {}
  virtual void ndCustomTextFieldBecomFirstResponder(NDCustomTextField* field) {}
};

class NDCustomTextField : public QLineEdit {
  Q_OBJECT

 public:
  struct Rule {
    enum Typed { kRemoveTyped, kRestorePrevious };
    int maxLength = 0;  // 0: no cap
    // Characters allowed (one user-perceived character, as text); empty: all.
    std::function<bool(const QString&)> allowed;
    bool removeEmoji = false;
    Typed typed = kRemoveTyped;
  };
  // The login page's account and password fields.
  static Rule accountRule();   // 40 units, emoji removed, a typed excess removed
  static Rule passwordRule();  // 32 units, letters digits _ . only, else the text restored

  explicit NDCustomTextField(QWidget* parent = nullptr);
  ~NDCustomTextField() override;

  void setCustomDelegate(NDCustomTextFieldDelegate* delegate) { customDelegate_ = delegate; }
  NDCustomTextFieldDelegate* customDelegate() const { return customDelegate_; }

  // Filters every later change by the rule (none by default).
  void setRule(Rule rule);
  void clearRule();

  // The pages' filter (see above).
  static void verifyTextWithMaxLength(QLineEdit* field, qsizetype maxLength,
                                      const std::function<QString(const QString&)>& block);

  // ---- pastes
  // While the change a paste causes is being handled (the textEdited and
  // textChanged it emits, before the field's rule has handled it): where the
  // pasted text starts and the pasted text as it now stands in the field.
  // Empty for typing, deleting, an input method and text set by the program.
  // A field with a rule takes its paste: after the rule, none is reported.
  struct Paste {
    int start = 0;
    QString text;
  };
  std::optional<Paste> currentPaste() const;
  bool isPasting() const { return pasting_; }
  // Pastes as the paste key does: the clipboard's text (the selection's with
  // `selection`) in place of the selected text.
  void pasteFromClipboard(bool selection = false);
  // Tests: the X11 selection's text where the platform has none (offscreen);
  // nullopt: the platform's own.
  static void setSelectionTextForTesting(std::optional<QString> text);

  // ---- the rule's steps, for pages that filter by hand
  // Text-only guess, for the callers that cannot ask the field: `pasted`
  // counts when it sits just before the cursor (typing the same text looks
  // the same: prefer currentPaste()).
  static bool isPaste(const QString& text, int cursor, const QString& pasted);
  // The clipboard's text (empty when it offers none).
  static QString clipboardText();
  // The text without emoji / whether it holds one.
  static QString filterEmoji(const QString& text);
  static bool containsEmoji(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // Brackets one paste: `start` where it goes in (-1: found from the text,
  // a drop), `removed` the units it replaces there.
  void beginPaste(int start, int removed);
  void endPaste();

  void applyRule();
  // The typed-text part of the rule.
  void applyTypedRule();
  QString allowedPart(const QString& text) const;
  bool breaksRule(const QString& text) const;

  NDCustomTextFieldDelegate* customDelegate_ = nullptr;
  std::optional<Rule> rule_;
  QString accepted_;  // the last text that kept the rule
  bool applying_ = false;
  bool pasting_ = false;
  QString pasteBefore_;  // the text when the paste began
  int pasteStart_ = -1;
  int pasteRemoved_ = 0;
};

// A field whose cursor is the accent colour RGB (30, 148, 218).
class NDCustomTintColorTextField : public QLineEdit {
  Q_OBJECT

 public:
  explicit NDCustomTintColorTextField(QWidget* parent = nullptr);
};

// The same, showing its text as dots.
class NDCustomTintColorSecureTextField : public NDCustomTintColorTextField {
  Q_OBJECT

 public:
  explicit NDCustomTintColorSecureTextField(QWidget* parent = nullptr);
};

}  // namespace orbui
