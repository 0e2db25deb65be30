#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ElidedLabel;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The labelled text field of every form: label above, the input, then a helper line that an
// error replaces. Number mode filters what may be typed, reads left to right in every
// language and, with decimals, tidies the number when the focus leaves ("12.50" -> "12.5").
class AppField final : public QWidget
{
    Q_OBJECT
public:
    // The kind of text expected; decides the input hints given to the platform.
    enum class KeyboardType { text, number, phone, email, url, dateTime, multiline };

    struct Suffix
    {
        char16_t icon{};                 // an AppIcons glyph
        std::function<void()> onPressed{};
        QString tooltip{};
    };

    using Validator = std::function<std::optional<QString>(const QString &)>;

    struct Params
    {
        QString label{};
        QString text{};                                 // what the field starts with
        Validator validator{};                          // an error text, or none when valid
        std::function<void(const QString &)> onChanged{}; // after each edit by the user
        bool number = false;
        bool decimal = true;
        bool obscure = false;                           // hidden text (passwords); always one line
        int maxLines = 1;
        std::optional<char16_t> icon{};                 // at the start inside the field
        std::optional<Suffix> suffix{};                 // a button at the end inside the field
        std::optional<QString> hint{};
        std::optional<QString> helper{};                // up to two lines under the field
        bool enabled = true;
        bool autofocus = false;
        std::optional<KeyboardType> keyboardType{};
        int decimals = 2;
        bool allowSigned = false;                       // "signed" is a C++ keyword
        std::function<void(const QString &)> onSubmitted{};
    };

    explicit AppField(Params params, QWidget *parent = nullptr);
    ~AppField() override;

    QString text() const;
    void setText(const QString &text);
    const QString &label() const { return m_params.label; }
    // A new label in place, for a screen whose language changed; a field made without a label
    // keeps none.
    void setLabel(const QString &label);

    // The single-line editor; none for a multi-line field.
    QLineEdit *lineEdit() const { return m_line; }
    QPlainTextEdit *textEdit() const { return m_multi; }
    QWidget *editor() const;
    int lines() const;

    // Checks the text with the validator and shows its error; true when valid.
    bool validate();
    // Shows an error that came from elsewhere (the server's field errors); none clears it.
    void setErrorText(const std::optional<QString> &error);
    std::optional<QString> errorText() const { return m_error; }
    // A helper line that follows what is typed elsewhere (a limit that moves); an error still
    // takes its place.
    void setHelper(const std::optional<QString> &helper);
    std::optional<QString> helper() const { return m_params.helper; }

    // Whether leaving the field tidies its number.
    bool tidiesOnLeave() const;

    // The look of a labelled editor in a state: the editor's outline, the label's colour and
    // weight (red with an error, teal while focused) and the note under it (the error, else the
    // helper, hidden when empty). Shared by every labelled text entry, the prompt dialog's too.
    static void showState(QWidget *editor, QLabel *label, ElidedLabel *note, const std::optional<QString> &error,
                          const std::optional<QString> &helper);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void refresh();

    Params m_params;
    QLabel *m_label = nullptr;
    QLineEdit *m_line = nullptr;
    QPlainTextEdit *m_multi = nullptr;
    ElidedLabel *m_note = nullptr;
    std::optional<QString> m_error;
    bool m_focusedOnce = false;
};
