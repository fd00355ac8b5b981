#include "QtTranslations.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QTranslator>

namespace marubo {

namespace {

// Texts of the toolkit that its Japanese translations leave in English.
class MissingToolkitTexts : public QTranslator {
public:
    using QTranslator::QTranslator;
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        Q_UNUSED(disambiguation);
        Q_UNUSED(n);
        static const QHash<QByteArray, QString> texts{
            {"QAbstractFileIconProvider\x1f"
             "Folder",
             QStringLiteral("フォルダー")},
            {"QAbstractFileIconProvider\x1f"
             "Drive",
             QStringLiteral("ドライブ")},
            {"QAbstractFileIconProvider\x1f"
             "File",
             QStringLiteral("ファイル")},
        };
        return texts.value(QByteArray(context) + '\x1f' + sourceText);
    }
};

bool isJapanese(const QByteArray& locale) {
    return locale.startsWith("ja");
}

} // namespace

bool installQtTranslations(QCoreApplication& application) {
    auto* translator = new QTranslator(&application);
    if (!translator->load(QStringLiteral("qtbase_ja"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // Installed first, so that it is asked last: Qt's own translations win.
    QCoreApplication::installTranslator(new MissingToolkitTexts(&application));
    return QCoreApplication::installTranslator(translator);
}

void useJapaneseDatesAndTypeNames() {
    const QByteArray all = qgetenv("LC_ALL");
    const QByteArray time = !all.isEmpty() ? all : qgetenv("LC_TIME");
    if (!isJapanese(!time.isEmpty() ? time : qgetenv("LANG"))) {
        // LC_ALL would override the time locale: what it said for the rest
        // becomes the default of the rest.
        if (!all.isEmpty()) {
            qputenv("LANG", all);
            qunsetenv("LC_ALL");
        }
        qputenv("LC_TIME", "ja_JP.UTF-8");
    }
    const QByteArray language = qgetenv("LANGUAGE");
    if (!isJapanese(language))
        qputenv("LANGUAGE", language.isEmpty() ? QByteArray("ja") : "ja:" + language);
}

} // namespace marubo
