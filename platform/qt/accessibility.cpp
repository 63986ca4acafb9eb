// What a screen reader finds in MAINFORM beyond what Qt's widgets tell of themselves: the edit box
// named by the instruction above it, and the labels that a click works on (変換, 取消, the day
// count), each with a press action, its key and, for the day count, what it counts.

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLabel>
#include <QPlainTextEdit>
#include <string>

#include "form/description/access.hpp"
#include "platform/codepage/codepage.hpp"
#include "platform/qt/parts.hpp"
#include "platform/qt/text_boundary.hpp"

namespace bidloom::platform::qt {
namespace {

QString qstring(std::u16string_view text) {
    return QString(reinterpret_cast<const QChar*>(text.data()),
                   static_cast<qsizetype>(text.size()));
}

std::u16string_view units(const QString& text) {
    return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

// A label that a key and a press action click; its accessible interface finds the window's parts
// through it.
class key_label final : public QLabel {
  public:
    key_label(QWidget* form, window::parts& parts, place at)
        : QLabel(form), parts_(parts), at_(at) {}

    window::parts& parts() const { return parts_; }
    place at() const { return at_; }

  private:
    window::parts& parts_;
    place at_;
};

class key_label_interface final : public QAccessibleWidget {
  public:
    explicit key_label_interface(key_label* label)
        : QAccessibleWidget(label, QAccessible::StaticText), label_(label) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return label_->text();
            case QAccessible::Description:
                return qstring(cp932_to_utf16(
                    form::access_description_of(label_->parts().description, label_->at(),
                                                caption_bytes(units(label_->text())))));
            case QAccessible::Accelerator:
                return key();
            default:
                return QAccessibleWidget::text(kind);
        }
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& action) override {
        if (action == pressAction() && label_->parts().rules)
            label_->parts().rules->press_label(label_);
    }
    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction()) return {key()};
        return {};
    }

  private:
    QString key() const {
        return QString::fromStdString(
            form::key_name(form::access_key(label_->parts().description, label_->at())));
    }

    key_label* label_;
};

QAccessibleInterface* interface_of(const QString&, QObject* object) {
    if (auto* label = dynamic_cast<key_label*>(object)) return new key_label_interface(label);
    return nullptr;
}

}  // namespace

QLabel* new_label(QWidget* form, window::parts& parts, place at) {
    if (form::access_key(parts.description, at) == 0) return new QLabel(form);
    static const bool installed = [] {
        QAccessible::installFactory(interface_of);
        return true;
    }();
    static_cast<void>(installed);
    return new key_label(form, parts, at);
}

void follow_label_text(window::parts& parts, place at) {
    const form::access_description& access = parts.description.access;
    const std::string_view name = parts.description.controls[at].name;
    auto* label = qobject_cast<QLabel*>(parts.controls[at].data());
    if (label == nullptr) return;
    if (name == access.edit_box_label) {
        for (const QPointer<QWidget>& control : parts.controls) {
            auto* edit = qobject_cast<QPlainTextEdit*>(control.data());
            if (edit == nullptr) continue;
            edit->setAccessibleName(label->text());
            // The buddy makes the label the box's label for screen readers too; a label with a
            // buddy would take "&" and the letter after it for a key of its own and hide the "&".
            label->setBuddy(label->text().contains(u'&') ? nullptr : edit);
        }
    }
    if (name == access.described_label) {
        QAccessibleEvent changed(label, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&changed);
    }
}

}  // namespace bidloom::platform::qt
