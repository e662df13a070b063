#pragma once
// Length-checked text fields.
//
// NDCustomTextField: a line edit that tells its delegate (non-owning) about
// painting, mouse presses and taking the focus, and, when given a rule,
// filters what the user types or pastes while the text changes:
// - a paste (the clipboard's text P just before the cursor): P without the
//   characters the rule refuses (and without emoji when the rule removes
//   them), cut so the text stays within the cap; the cursor after it;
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

  // ---- the rule's steps, for pages that filter by hand
  // A paste of `pasted` counts when it sits just before the cursor.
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

 private:
  void applyRule();
  // The typed-text part of the rule.
  void applyTypedRule();
  QString allowedPart(const QString& text) const;
  bool breaksRule(const QString& text) const;

  NDCustomTextFieldDelegate* customDelegate_ = nullptr;
  std::optional<Rule> rule_;
  QString accepted_;  // the last text that kept the rule
  bool applying_ = false;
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
