/*
 * Checks failureText, which turns an exception that ended an action into the text a person is
 * shown. Each row holds the exception as a shared_ptr to std::exception, so different exception
 * types fit one column. A UserError shows its own message, bad_alloc shows a fixed out-of-memory
 * text, and any other exception shows unexpectedFailureText.
 */
#include "util/UserError.h"

#include <QtTest>
#include <new>
#include <stdexcept>

using namespace marubo;

// What a person is shown for an error that ended an action.
class TestUserError : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void failureText_data();
    void failureText();
};

void TestUserError::failureText_data() {
    QTest::addColumn<std::shared_ptr<std::exception>>("error");
    QTest::addColumn<QString>("shown");
    QTest::newRow("own message") << std::shared_ptr<std::exception>(
                                        std::make_shared<UserError>("データがありません。"))
                                 << "データがありません。";
    QTest::newRow("out of memory")
        << std::shared_ptr<std::exception>(std::make_shared<std::bad_alloc>())
        << "メモリが足りないため、処理を続けられませんでした。"
           "ほかのプログラムを終了してから、もう一度やり直してください。";
    QTest::newRow("anything else")
        << std::shared_ptr<std::exception>(
               std::make_shared<std::runtime_error>("vector::_M_range_check"))
        << unexpectedFailureText();
}

void TestUserError::failureText() {
    QFETCH(std::shared_ptr<std::exception>, error);
    QFETCH(QString, shown);
    QCOMPARE(marubo::failureText(*error), shown);
    // Except for a UserError, the shown text must not contain what(), so a library message such as
    // the runtime_error's never reaches the person.
    QVERIFY(!marubo::failureText(*error).contains(QLatin1String(error->what())) ||
            dynamic_cast<UserError*>(error.get()));
}

QTEST_APPLESS_MAIN(TestUserError)
#include "tst_usererror.moc"
