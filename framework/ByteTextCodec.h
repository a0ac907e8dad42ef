// Shows a code page's bytes as Qt text and turns that text back into the very same bytes: Qt's
// strings over the text model's rule of what the bytes show (plenmor::ShownText).
#pragma once

#include "document/base/CodePage.h"
#include "document/codepages/ShownText.h"

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The shown form of a text, as a Qt text view holds it, is plenmor::ShownText's, which says what
// holds for it: a CR LF pair is '\n', every byte that cannot be shown as itself the escape
// U+DC00 + byte, and Encode(Decode(bytes)) == bytes for every byte sequence. Shown text is
// written straight into the QString it is wanted in, with no copy in between.
//
// One codec is used by one thread at a time (it keeps its converter and scratch space).
class ByteTextCodec {
public:
    explicit ByteTextCodec(const plenmor::CodePage& codePage);
    ByteTextCodec(const ByteTextCodec&) = delete;
    ByteTextCodec& operator=(const ByteTextCodec&) = delete;
    // A text area that changes its code page gives its codec a new one in place, so that what
    // refers to the codec keeps doing so.
    ByteTextCodec(ByteTextCodec&&) = default;
    ByteTextCodec& operator=(ByteTextCodec&&) = default;

    // The name of the converter in use (ICU's own, e.g. "windows-936-2000" for GBK);
    // "ISO-8859-1" for a code page without one.
    QString ConverterName() const;

    // The name of the converter a code page is shown with, which Qt's converters, being ICU's
    // too, know by that name; "ISO-8859-1" for a code page without one.
    static QByteArray ConverterNameFor(const plenmor::CodePage& codePage);

    // The shown form of `bytes`.
    QString Decode(std::string_view bytes) const;
    void AppendDecoded(QString& shown, std::string_view bytes) const;
    // The shown form of the parts written one after the other (see plenmor::ShownText).
    void AppendDecoded(QString& shown, std::initializer_list<std::string_view> parts) const;

    // The shown form of one line, with the offset of each unit's character in `line` and
    // line.size() last (see plenmor::ShownText::AppendDecodedLine).
    void AppendDecodedLine(
        QString& shown, std::vector<std::int32_t>& offsets, std::string_view line) const;
    // Every byte of a line as its escape, with offsets as AppendDecodedLine gives them.
    static void AppendEscapedLine(
        QString& shown, std::vector<std::int32_t>& offsets, std::string_view line);

    // Where characters begin (see plenmor::ShownText).
    std::size_t CharacterLengthAt(std::string_view rest) const
    {
        return rule.CharacterLengthAt(rest);
    }
    std::size_t SureCharacterStart(
        std::string_view bytes, std::size_t from, std::size_t limit) const
    {
        return rule.SureCharacterStart(bytes, from, limit);
    }
    bool StructureAgrees() const noexcept { return rule.StructureAgrees(); }

    // Whether the unit at `index` is an escape, and the byte it stands for.
    static bool IsEscape(QStringView shown, qsizetype index);
    static unsigned char EscapedByte(QChar escape)
    {
        return plenmor::ShownText::EscapedByte(escape.unicode());
    }

    // The bytes of a shown text; "?" for a character the code page cannot hold.
    std::string Encode(QStringView shown) const;
    void AppendEncoded(std::string& bytes, QStringView shown) const;

    // Typed text with "?" for every character the code page cannot hold.
    QString ReplaceUnmappable(QStringView typed) const;
    // Pasted text in shown form.
    QString FromClipboard(QStringView pasted) const;
    // A shown text for the clipboard.
    static QString ToClipboard(QStringView shown);
    // ToClipboard(Decode(bytes)) in one pass.
    QString DecodeForClipboard(std::string_view bytes) const;

    // Whether `bytes` ends with a whole character, so that bytes written after it decode the same
    // on their own as together with it.
    bool EndsWithWholeCharacter(std::string_view bytes) const
    {
        return rule.EndsWithWholeCharacter(bytes);
    }

    static constexpr char16_t kEscapeBase = plenmor::ShownText::kEscapeBase;

private:
    plenmor::ShownText rule;
};
