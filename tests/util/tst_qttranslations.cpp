/*
 * Checks that widgets created after the toolkit's translations are installed show their standard
 * texts in Japanese. initTestCase runs before the other slots, so every later slot sees the
 * installed state. It first checks that a Cancel button still reads in English, and only then
 * installs the translations. Each other slot builds a fresh widget and compares the texts the
 * toolkit gave it with expected Japanese strings: a button box, a line edit's context menu, and
 * the toolkit's own folder dialog.
 */
#include "util/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QtTest>
#include <memory>

// The toolkit's own texts in Japanese once the translations are installed.
class TestQtTranslations : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void standardButtons_data();
    void standardButtons();
    void lineEditMenu();
    void folderDialog();
};

void TestQtTranslations::initTestCase() {
    QDialogButtonBox before(QDialogButtonBox::Cancel);
    // Checking the English text first shows that the Japanese texts checked later come from the
    // installation and were not already in place.
    QCOMPARE(before.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Cancel"));
    QVERIFY(marubo::installQtTranslations(*QCoreApplication::instance()));
}

void TestQtTranslations::standardButtons_data() {
    // The button is carried as an int, and standardButtons casts it back to StandardButton.
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("text");
    QTest::newRow("cancel") << int(QDialogButtonBox::Cancel) << "キャンセル";
    // The (&Y) and (&N) mnemonic markers are part of the translated texts, so the comparison
    // includes them.
    QTest::newRow("yes") << int(QDialogButtonBox::Yes) << "はい(&Y)";
    QTest::newRow("no") << int(QDialogButtonBox::No) << "いいえ(&N)";
}

void TestQtTranslations::standardButtons() {
    QFETCH(int, button);
    QFETCH(QString, text);
    const auto which = QDialogButtonBox::StandardButton(button);
    QDialogButtonBox box(which);
    QCOMPARE(box.button(which)->text(), text);
}

void TestQtTranslations::lineEditMenu() {
    QLineEdit edit;
    // The menu has no parent and belongs to the caller, so the unique_ptr deletes it when the test
    // ends.
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList texts;
    // Each text is cut at its first tab, which drops any shortcut text after it, so only the label
    // is compared.
    for (const QAction* action : menu->actions())
        texts << action->text().section(QLatin1Char('\t'), 0, 0);
    // If the check fails, all the labels found are printed, joined with |, to show what the menu
    // held.
    QVERIFY2(texts.contains(QStringLiteral("貼り付け(&P)")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("元に戻す(&U)")), qPrintable(texts.join(u'|')));
}

void TestQtTranslations::folderDialog() {
    // The folder dialog as the main window's 参照 shows it (the toolkit's own,
    // there being no desktop's dialog here).
    QFileDialog dialog(nullptr, QStringLiteral("フォルダ参照"));
    // With the toolkit's own dialog, its buttons and its lookInLabel exist as child widgets that
    // findChildren and findChild can reach.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // Directory mode gives the accept button the 選択(&C) text that is checked below.
    dialog.setFileMode(QFileDialog::Directory);
    QStringList texts;
    for (const QPushButton* button : dialog.findChildren<QPushButton*>())
        texts << button->text();
    QVERIFY2(texts.contains(QStringLiteral("キャンセル")), qPrintable(texts.join(u'|')));
    QVERIFY2(texts.contains(QStringLiteral("選択(&C)")), qPrintable(texts.join(u'|')));
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    QVERIFY(lookIn);
    QCOMPARE(lookIn->text(), QStringLiteral("アドレス:"));
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
