// MAINFORM under the display's scale: started with the scale it should find (1, 1.5, 2 ...) as its
// one argument, on the platform and with the scale setting its environment names. The window and
// every control stand where the description says, in Qt's logical pixels; every text a control
// shows fits inside it in its own font; and the text grows in the device's pixels as the window
// does.

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "form/description/captions.hpp"
#include "form/description/window_description.hpp"
#include "platform/qt/text_boundary.hpp"
#include "platform/qt/window.hpp"
#include "schedule/schedule.hpp"
#include "text/marks.hpp"

namespace form = bidloom::form;
namespace platform = bidloom::platform;

namespace {

double expected_scale = 1.0;

QString shown(std::string_view bytes) {
    const std::u16string text = platform::qt::caption_text(bytes);
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

// Every text the program puts into a control, as code page 932 bytes: the captions of both modes,
// the messages, and the widest auction labels.
std::vector<std::string> texts_of(std::string_view control) {
    using namespace form;
    if (control == "BT_1") return {std::string(execute_caption), std::string(confirm_caption)};
    if (control == "BT_2") return {std::string(clear_caption), std::string(back_to_text_caption)};
    if (control == "BT_3") return {std::string(cancel_caption)};
    if (control == "T_MSG") {
        return {std::string(text_mode_message), std::string(html_mode_message),
                std::string(bidloom::text::too_many_colours_message)};
    }
    if (control == "T_TODAY" || control == "T_EDDAY") {
        return {bidloom::schedule::date_label(2026, 12, 30),
                bidloom::schedule::date_label(2026, 11, 28)};
    }
    if (control == "T_CTDAY") {
        return {bidloom::schedule::length_label(5), bidloom::schedule::length_label(10)};
    }
    if (control == "T_END") return {std::string(days_heading)};
    if (control == "T_CNVGO") return {std::string(convert_caption)};
    if (control == "T_CNVNG") return {std::string(undo_caption)};
    return {};
}

// The first and the last row of `picture` that hold a pixel of the text's colour (each channel
// within a quarter of the range), in the picture's own pixels; {-1, -1} for none.
std::pair<int, int> ink_rows(const QImage& picture, const QColor& ink) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            if (std::abs(pixel.red() - ink.red()) < 64 &&
                std::abs(pixel.green() - ink.green()) < 64 &&
                std::abs(pixel.blue() - ink.blue()) < 64) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

int ink_height(const QImage& picture, const QColor& ink) {
    const auto [top, bottom] = ink_rows(picture, ink);
    return top < 0 ? 0 : bottom - top + 1;
}

// `text` in `font` in `ink` on `paper`, laid out with `flags` in a room of `size` logical pixels
// as a label lays it out, drawn at `ratio` device pixels to the logical one, with `margin` logical
// pixels of paper round the room, where ink that the room would cut off shows.
QImage drawn(const QString& text, const QFont& font, const QColor& ink, const QColor& paper,
             QSize size, int flags, qreal ratio, int margin = 0) {
    const QSize whole = size + QSize(2 * margin, 2 * margin);
    QImage picture(whole * ratio, QImage::Format_RGB32);
    picture.setDevicePixelRatio(ratio);
    picture.fill(paper);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.setPen(ink);
    painter.drawText(QRect(QPoint(margin, margin), size), flags, text);
    painter.end();
    return picture;
}

}  // namespace

class scale_test : public QObject {
    Q_OBJECT

    std::unique_ptr<platform::qt::window> window_;

    QWidget* form_widget() { return window_->widget(window_->form()); }
    QWidget* control(std::string_view name) { return window_->widget(window_->control(name)); }
    static const form::control_description& described(int index) {
        return form::mainform.controls[static_cast<std::size_t>(index)];
    }
    static void each_control() {
        QTest::addColumn<int>("index");
        for (std::size_t i = 0; i < form::mainform.controls.size(); ++i) {
            QTest::newRow(std::string(form::mainform.controls[i].name).c_str())
                << static_cast<int>(i);
        }
    }

  private slots:
    void init() {
        window_ = std::make_unique<platform::qt::window>();
        QVERIFY(QTest::qWaitForWindowExposed(form_widget()));
        window_->process_pending();
    }
    void cleanup() { window_.reset(); }

    void the_display_is_at_the_scale_asked_for() {
        QCOMPARE(form_widget()->devicePixelRatioF(), expected_scale);
        // Qt's points stay at 96 logical pixels to the inch; only the device's pixels grow.
        QCOMPARE(form_widget()->screen()->logicalDotsPerInchY(), 96.0);
    }

    void the_window_has_its_described_size_in_logical_pixels_and_grows_on_the_device() {
        const form::window_description& d = form::mainform;
        // No window manager draws a frame here: the outer size is the client size.
        QCOMPARE(form_widget()->frameGeometry(), QRect(d.x, d.y, d.width, d.height));
        // The client area, drawn in the device's pixels.
        const QSize client = form_widget()->size();
        QCOMPARE(form_widget()->grab().size(), QSize(qRound(client.width() * expected_scale),
                                                     qRound(client.height() * expected_scale)));
    }

    void controls_stand_where_described_data() { each_control(); }
    void controls_stand_where_described() {
        QFETCH(int, index);
        const form::control_description& d = described(index);
        QWidget* widget = control(d.name);
        QCOMPARE(widget->geometry(), QRect(d.x, d.y, d.width, d.height));
    }

    // Points become logical pixels at 96 to the inch whatever the scale: 10, 11 and 12 points are
    // 13, 15 and 16 pixels, as on a desktop at 100 %.
    void fonts_are_sized_in_logical_pixels_data() { each_control(); }
    void fonts_are_sized_in_logical_pixels() {
        QFETCH(int, index);
        const form::control_description& d = described(index);
        const int pixels = qRound(d.font.points * 96 / 72.0);
        QCOMPARE(control(d.name)->font().pixelSize(), pixels);
        QCOMPARE(QFontInfo(control(d.name)->font()).pixelSize(), pixels);
    }

    void every_text_fits_inside_its_control_data() { each_control(); }
    void every_text_fits_inside_its_control() {
        QFETCH(int, index);
        const form::control_description& d = described(index);
        QWidget* widget = control(d.name);
        const QFontMetrics metrics(widget->font());
        qInfo("%s: %d pixels high, lines of %d", std::string(d.name).c_str(),
              widget->font().pixelSize(), metrics.height());
        if (auto* edit = qobject_cast<QPlainTextEdit*>(widget)) {
            QVERIFY2(metrics.height() <= edit->viewport()->height(),
                     qPrintable(QString("a line of %1 in a view of %2")
                                    .arg(metrics.height())
                                    .arg(edit->viewport()->height())));
            return;
        }
        const std::vector<std::string> texts = texts_of(d.name);
        QVERIFY(!texts.empty());
        for (const std::string& bytes : texts) {
            window_->set_text(window_->control(d.name), bytes);
            const QString text = shown(bytes);
            if (auto* button = qobject_cast<QPushButton*>(widget)) {
                // The caption's whole line, centred in the room the style leaves inside the bevel.
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                const QRect room =
                    button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
                const QSize needed = metrics.size(Qt::TextShowMnemonic, text);
                QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                         qPrintable(QString("%1 needs %2 x %3 in %4 x %5")
                                        .arg(text)
                                        .arg(needed.width())
                                        .arg(needed.height())
                                        .arg(room.width())
                                        .arg(room.height())));
                continue;
            }
            // A label lays its text out from its top edge: every line must fit its width, and
            // the ink, as the display's pixels show it, its height.
            auto* label = qobject_cast<QLabel*>(widget);
            QVERIFY(label != nullptr);
            const QRect room = label->contentsRect();
            const int flags = int(label->alignment()) |
                              (d.wraps ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
            const QRect lines = metrics.boundingRect(QRect(0, 0, room.width(), 10000), flags, text);
            const QColor ink(d.text_colour.red, d.text_colour.green, d.text_colour.blue);
            const QColor paper(d.background.red, d.background.green, d.background.blue);
            const qreal ratio = widget->devicePixelRatioF();
            const int margin = 8;
            const auto [top, bottom] = ink_rows(
                drawn(text, label->font(), ink, paper, room.size(), flags, ratio, margin), ink);
            QVERIFY(top >= 0);
            QVERIFY2(lines.width() <= room.width() && top >= qRound(margin * ratio) &&
                         bottom < qRound((margin + room.height()) * ratio),
                     qPrintable(QString("%1 needs %2 x %3 and inks device rows %4 to %5 in a "
                                        "room of %6 x %7 from row %8")
                                    .arg(text)
                                    .arg(lines.width())
                                    .arg(lines.height())
                                    .arg(top)
                                    .arg(bottom)
                                    .arg(room.width())
                                    .arg(room.height())
                                    .arg(qRound(margin * ratio))));
        }
    }

    // The label as the display shows it, against its text drawn at 100 %: the ink is as many times
    // taller as the scale, within a pixel of 100 % at each edge.
    void text_grows_in_device_pixels_with_the_scale_data() { each_control(); }
    void text_grows_in_device_pixels_with_the_scale() {
        QFETCH(int, index);
        const form::control_description& d = described(index);
        if (d.kind != form::control_kind::label) QSKIP("only labels are drawn flat");
        QWidget* widget = control(d.name);
        const QColor ink(d.text_colour.red, d.text_colour.green, d.text_colour.blue);
        const QColor paper(d.background.red, d.background.green, d.background.blue);
        const std::string bytes = texts_of(d.name).front();
        window_->set_text(window_->control(d.name), bytes);
        window_->show(window_->control(d.name), true);
        const QImage seen = widget->grab().toImage();
        QCOMPARE(seen.height(), qRound(d.height * expected_scale));
        // The same text in the font that a display at 100 % gives the control's points.
        QFont at_100_font = widget->font();
        at_100_font.setPixelSize(qRound(d.font.points * 96 / 72.0));
        const int at_100 = ink_height(drawn(shown(bytes), at_100_font, ink, paper, widget->size(),
                                            int(qobject_cast<QLabel*>(widget)->alignment()), 1.0),
                                      ink);
        const int at_scale = ink_height(seen, ink);
        QVERIFY(at_100 > 0);
        qInfo("%s: ink %d device pixels at 100 %%, %d at %g", std::string(d.name).c_str(), at_100,
              at_scale, expected_scale);
        QVERIFY2(
            std::abs(at_scale - at_100 * expected_scale) <= 2 * expected_scale,
            qPrintable(QString("ink of %1 at 100 %, %2 at the scale").arg(at_100).arg(at_scale)));
    }
};

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: qt_scale_test SCALE [QtTest options]\n", stderr);
        return 2;
    }
    expected_scale = std::strtod(argv[1], nullptr);
    argv[1] = argv[0];
    --argc;
    ++argv;
    // On the X platform the window needs a display; without one the cases are skipped.
    if (qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("xcb")) &&
        qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::puts("skipped: no X display (DISPLAY is unset)");
        return 77;
    }
    QApplication application(argc, argv);
    scale_test test;
    return QTest::qExec(&test, argc, argv);
}

#include "scale_test.moc"
