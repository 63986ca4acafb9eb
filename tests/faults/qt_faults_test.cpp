// Faults on the Qt window layer, with real widgets on the offscreen platform and the real Linux
// services: bytes that are no text on their way into the edit box and out again, a very long line,
// and an output file that may not be written, reported in the notice while the window keeps the
// text.

#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include "app/run.hpp"
#include "form/description/captions.hpp"
#include "platform/qt/services.hpp"
#include "platform/qt/window.hpp"
#include "tests/qt/qt_testing.hpp"
#include "tests/qt/seller_at_window.hpp"
#include "text/testing/cp932.hpp"

namespace fs = std::filesystem;
namespace platform = bidloom::platform;
using bidloom::qt_testing::file_content;
using bidloom::qt_testing::seller_at_window;
using bidloom::qt_testing::test_services;
using bidloom::testing::cp932;
using bidloom::testing::readable;

namespace {

void write_file(const fs::path& file, std::string_view bytes) {
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

class qt_faults_test : public QObject {
    Q_OBJECT

    fs::path folder_;
    std::unique_ptr<seller_at_window> seller_;
    std::unique_ptr<test_services> services_;

    int run(const fs::path& file = {}) {
        return bidloom::app::run(*seller_, *services_, file.native());
    }
    void step(std::function<void()> action) { seller_->steps.push_back(std::move(action)); }
    void click(const char* control) {
        step([this, control] { QTest::mouseClick(seller_->widget(control), Qt::LeftButton); });
    }
    fs::path output(std::string_view name) const { return folder_ / std::string(name); }

  private slots:
    void init() {
        folder_ = fs::temp_directory_path() /
                  ("bidloom-qt-faults-" + std::to_string(QCoreApplication::applicationPid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        seller_ = std::make_unique<seller_at_window>();
        services_ = std::make_unique<test_services>(folder_);
        QVERIFY(QTest::qWaitForWindowExposed(seller_->window.widget(seller_->window.form())));
    }
    void cleanup() {
        seller_.reset();
        services_.reset();
        fs::remove_all(folder_);
    }

    // NUL bytes are dropped by the loader; 0x1A stays; a lead byte with no second byte shows as
    // "・", as Windows shows it, and the line break or tab after it stays where it was.
    void odd_bytes_keep_the_lines_of_the_text() {
        write_file(folder_ / "listing.txt", std::string("a\0b\x1A"
                                                        "c\r\n\x82\r\nnext\x82\tx\r\nend\x82",
                                                        23));
        const std::string text = cp932("ab␚c⏎␊・⏎␊next・→x⏎␊end・⏎␊");
        const std::string html = cp932("ab␚c<BR>⏎␊・<BR>⏎␊next・→x<BR>⏎␊end・<BR>⏎␊");
        step([this, text] {
            QCOMPARE(QString::fromStdString(readable(seller_->text("ED_FORM"))),
                     QString::fromStdString(readable(text)));
        });
        click("BT_1");
        click("T_CNVGO");
        step([] { bidloom::qt_testing::answer_next_box(QMessageBox::Yes); });
        click("BT_1");

        QCOMPARE(run(folder_ / "listing.txt"), 0);
        QCOMPARE(
            QString::fromStdString(readable(file_content(output(bidloom::form::text_file_name)))),
            QString::fromStdString(readable(text)));
        QCOMPARE(
            QString::fromStdString(readable(file_content(output(bidloom::form::html_file_name)))),
            QString::fromStdString(readable(html)));
    }

    // Ten mebibytes in one line, with a mark pair every few characters.
    void a_ten_mebibyte_line_reaches_both_files_whole() {
        const std::string unit = cp932("＃新品＃未開封 ");
        const std::string html_unit = cp932("<B>新品</B>未開封 ");
        std::string line, html;
        while (line.size() < std::size_t{10} * 1024 * 1024) {
            line += unit;
            html += html_unit;
        }
        write_file(folder_ / "listing.txt", line);
        click("BT_1");
        click("T_CNVGO");
        step([] { bidloom::qt_testing::answer_next_box(QMessageBox::Yes); });
        click("BT_1");

        const auto start = std::chrono::steady_clock::now();
        QCOMPARE(run(folder_ / "listing.txt"), 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        qInfo("10 MiB line: %.1f s", took.count());
        QVERIFY(file_content(output(bidloom::form::text_file_name)) == line + "\r\n");
        QVERIFY(file_content(output(bidloom::form::html_file_name)) == html + "<BR>\r\n");
    }

    // A hundred mebibytes in short lines, each with a mark pair.
    void a_hundred_mebibyte_file_reaches_both_files_whole() {
        const std::string unit = cp932("＃新品＃未開封 ");
        const std::string html_unit = cp932("<B>新品</B>未開封 ");
        std::string text, html;
        text.reserve(std::size_t{105} * 1024 * 1024);
        html.reserve(std::size_t{150} * 1024 * 1024);
        for (int line = 0; text.size() < std::size_t{100} * 1024 * 1024; ++line) {
            const std::string number = std::to_string(line) + ":";
            text += number;
            html += number;
            for (int n = 0; n < 8; ++n) {
                text += unit;
                html += html_unit;
            }
            text += "\r\n";
            html += "<BR>\r\n";
        }
        write_file(folder_ / "listing.txt", text);
        click("BT_1");
        click("T_CNVGO");
        step([] { bidloom::qt_testing::answer_next_box(QMessageBox::Yes); });
        click("BT_1");

        const auto start = std::chrono::steady_clock::now();
        QCOMPARE(run(folder_ / "listing.txt"), 0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        qInfo("100 MiB file: %.1f s", took.count());
        QVERIFY(file_content(output(bidloom::form::text_file_name)) == text);
        QVERIFY(file_content(output(bidloom::form::html_file_name)) == html);
    }

    // The notice says which system error stopped the transfer; after OK the window still holds the
    // HTML, and once the file may be written a second Confirm transfers it.
    void a_read_only_output_file_is_reported_and_the_text_stays() {
        write_file(output(bidloom::form::html_file_name), "earlier");
        ::chmod(output(bidloom::form::html_file_name).c_str(), 0444);
        bidloom::qt_testing::modal_box notice;
        step([this] { QTest::keyClicks(seller_->widget("ED_FORM"), "abc"); });
        click("BT_1");
        step([&notice] { bidloom::qt_testing::answer_next_box(QMessageBox::Ok, &notice); });
        click("BT_1");
        step([this] {
            QCOMPARE(seller_->text("ED_FORM"), std::string("abc<BR>\r\n"));
            QCOMPARE(seller_->text("BT_1"), std::string(bidloom::form::confirm_caption));
            QCOMPARE(file_content(output(bidloom::form::html_file_name)), std::string("earlier"));
            // The pair stays the old one: no text file before, none now.
            QVERIFY(!std::filesystem::exists(output(bidloom::form::text_file_name)));
            ::chmod(output(bidloom::form::html_file_name).c_str(), 0644);
            bidloom::qt_testing::answer_next_box(QMessageBox::Yes);
        });
        click("BT_1");

        QCOMPARE(run(), 0);
        QCOMPARE(notice.caption, QString("bidloom.EXE"));
        QCOMPARE(notice.icon, QMessageBox::Warning);
        QVERIFY2(notice.text.contains(QString::fromUtf16(u"エラー[13]")), qPrintable(notice.text));
        QVERIFY2(notice.text.count('\n') >= 2, qPrintable(notice.text));  // and the explanation
        QCOMPARE(file_content(output(bidloom::form::text_file_name)), std::string("abc"));
        QCOMPARE(file_content(output(bidloom::form::html_file_name)), std::string("abc<BR>\r\n"));
    }
};

QTEST_MAIN(qt_faults_test)
#include "qt_faults_test.moc"
