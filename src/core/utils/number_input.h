#pragma once

#include <QRegularExpression>
#include <QString>
#include <QValidator>

#include <optional>

// What users type into number fields: Arabic-Indic digits are accepted and made Latin.
class NumberInput
{
public:
    NumberInput() = delete;

    // Trimmed, digits made Latin, read as a finite real number; none otherwise. The Arabic
    // decimal separator is not read here: only the input filter converts it while typing.
    static std::optional<double> parse(const QString &text);
    // What a number field shows once the user leaves it: 12.0 -> "12", 12.50 -> "12.5", a lone
    // "-" or "." -> "", anything that is not a number unchanged (the validator reports it).
    static QString tidy(const QString &text);
};

// The text-input filter of number fields: digits made Latin, "٫" and "," read as the decimal
// point, and an edit refused unless the result is an unsigned (or signed) number with at most
// `decimals` fraction digits. Every replacement maps one character to one, so the cursor and
// selection stay where the user left them.
class NumberInputFormatter
{
public:
    explicit NumberInputFormatter(int decimals = 2, bool allowSigned = false);

    int decimals() const { return m_decimals; }
    bool allowSigned() const { return m_signed; }
    // The accepted pattern, e.g. "^-?\d*(\.\d{0,2})?$".
    QString pattern() const { return m_pattern.pattern(); }

    // The text to accept for an edit that produced `text`; none when the edit is refused.
    std::optional<QString> filter(const QString &text) const;
    // What the field holds after an edit from `oldText` to `newText`.
    QString formatEditUpdate(const QString &oldText, const QString &newText) const;

private:
    int m_decimals;
    bool m_signed;
    QRegularExpression m_pattern;
};

// The formatter as a validator for QLineEdit and friends: a refused edit is Invalid, so the
// field keeps its previous text; an accepted one is rewritten in place.
class NumberInputValidator : public QValidator
{
    Q_OBJECT
public:
    explicit NumberInputValidator(int decimals = 2, bool allowSigned = false, QObject *parent = nullptr);

    const NumberInputFormatter &formatter() const { return m_formatter; }
    State validate(QString &input, int &pos) const override;

private:
    NumberInputFormatter m_formatter;
};
