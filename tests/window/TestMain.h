// The main function of the window test programs: the locale's code page, the application object
// with its error box, then the tests.
#pragma once

#include "framework/TApplication.h"

#include "document/base/CodePage.h"

#include <QTest>

#include <clocale>

// Whether the tests run under a code page with double-byte characters (the GBK run).
inline bool DoubleByteLocale() { return Application->CodePage().HasLeadBytes(); }

// As the program starts: the code page is taken from the locale, once, before Qt switches the C
// library to UTF-8.
#define PLENMOR_WINDOW_TEST_MAIN(TestClass)                                                        \
    int main(int argc, char* argv[])                                                               \
    {                                                                                              \
        std::setlocale(LC_ALL, "");                                                                \
        TApplication application(argc, argv, plenmor::CodePage::FromLocale());                     \
        application.SetTitle(QStringLiteral("Plenmor"));                                           \
        TestClass tests;                                                                           \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tests, argc, argv);                                                   \
    }
