// The code pages a document's 编码 menu may offer, for the tests of what bytes show and their fuzz
// target.
#pragma once

#include "document/base/CodePage.h"
#include "document/choice/CodePageChoice.h"

#include <algorithm>
#include <vector>

namespace plenmor::testing {

// Every code page the document's 编码 menu may offer: the common ones, and those the locales add
// under a UTF-8 locale or as the locale's own character set (EUC-JP, whose characters of three
// bytes the text model's lead bytes cannot say, has none there).
inline std::vector<CodePage> MenuCodePages()
{
    std::vector<CodePage> codePages;
    const auto add = [&codePages](const CodePage& codePage) {
        if (std::none_of(codePages.begin(), codePages.end(), [&codePage](const auto& known) {
                return CodePageChoice::SameCodePage(known, codePage);
            }))
            codePages.push_back(codePage);
    };
    const CodePage utf8 = CodePage::FromName("UTF-8");
    for (const char* locale : { "zh_CN.UTF-8", "zh_TW.UTF-8", "ja_JP.UTF-8", "ko_KR.UTF-8",
             "pl_PL.UTF-8", "ru_RU.UTF-8", "de_DE.UTF-8", "el_GR.UTF-8", "tr_TR.UTF-8",
             "he_IL.UTF-8", "ar_EG.UTF-8", "lt_LT.UTF-8", "vi_VN.UTF-8", "th_TH.UTF-8" }) {
        for (const CodePage& codePage : CodePageChoice::ForLocale(utf8, locale).CommonCodePages())
            add(codePage);
    }
    for (const char* codeSet : { "KOI8-R", "KOI8-U", "ISO-8859-1", "ISO-8859-2", "ISO-8859-5",
             "ISO-8859-7", "ISO-8859-8", "ISO-8859-15", "CP437", "CP866", "TIS-620" })
        add(CodePage::FromName(codeSet));
    add(CodePage::FromName("EUC-JP"));
    return codePages;
}

} // namespace plenmor::testing
