// SPDX-License-Identifier: MIT
// The listener's keys as the board takes them, against the README, the manual page and the
// design notes, which a player and a maintainer read them from.
#include "window/listener_keys.h"

#include <QFile>
#include <QKeySequence>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace tamrivo {
namespace {

QString Read(const char* relative)
{
    QFile file(QStringLiteral(TAMRIVO_SOURCE_DIR "/") + relative);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
    return QString::fromUtf8(file.readAll());
}

struct Document {
    const char* name;
    const char* path;
    const char* keyLine;  // %1 the Latin letter, %2 the Russian one
    const char* anyKey;   // a line of that form with any letters
};

const Document Documents[] = {
    {"Readme", "README.md", "| %1 (%2 on the Russian layout) |", R"re(\| [A-Z] \(\S on the Russian layout\) \|)re"},
    {"ManualPage", "packaging/linux/tamrivo.6.in", ".BR %1 \" (%2 on the Russian layout)\"", R"re(\.BR [A-Z] " \(\S on the Russian layout\)")re"},
    {"DesignNotes", "docs/design/accessibility.md", "| %1 (%2", R"re(^\| [A-Z] \(\S[,)])re"},
};

class DocumentedKeys : public ::testing::TestWithParam<Document> {};

// Each question key is in the document, and the document lists no other.
TEST_P(DocumentedKeys, ListEveryListenerKeyAndNoOther)
{
    const QString text = Read(GetParam().path);
    for (const QuestionKey& key : QuestionKeys) {
        const QString line = QString::fromUtf8(GetParam().keyLine)
                                 .arg(QKeySequence(key.latin).toString(), QString(QChar(key.cyrillic)));
        EXPECT_TRUE(text.contains(line)) << GetParam().path << " lacks " << line.toStdString();
    }
    const QRegularExpression anyKey(QString::fromUtf8(GetParam().anyKey), QRegularExpression::MultilineOption);
    std::size_t listed = 0;
    for (auto match = anyKey.globalMatch(text); match.hasNext(); match.next()) ++listed;
    EXPECT_EQ(listed, QuestionKeys.size())
        << GetParam().path << " lists another number of listener keys than the board has";
}

INSTANTIATE_TEST_SUITE_P(Docs, DocumentedKeys, ::testing::ValuesIn(Documents),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tamrivo
