// Qt's bridge to AT-SPI serves every accessible object of the program from one virtual object on
// the accessibility bus's connection ("a11y"), at /org/a11y/atspi/accessible and below. The
// preview stands in its place there: it answers the text-attribute calls for its text views, from
// their documents, and hands every other message to Qt's bridge as it came.

#include "platform/qt/preview_accessible.hpp"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>
#include <QList>
#include <QPointer>
#include <QTextEdit>

#include "platform/qt/preview_reading.hpp"

namespace bidloom::platform::qt {
namespace {

// Answers text-attribute calls on the accessibility bus by wrapping the virtual object that Qt
// registered there. publish_text_attributes swaps a text_attributes object in at the root path on
// its first success, and later calls find that object on the bus and add their view to it. An
// incoming message is matched by interface, then by path to a view, then by member; where one of
// these does not match, it goes on to the wrapped bridge.
const QString accessible_root = QStringLiteral("/org/a11y/atspi/accessible");
const QString text_interface = QStringLiteral("org.a11y.atspi.Text");

class text_attributes final : public QDBusVirtualObject {
  public:
    explicit text_attributes(QDBusVirtualObject* bridge) : bridge_(bridge) {}

    void add(QTextEdit* view) {
        // A view published again, as after each redraw, is not listed twice.
        for (const QPointer<QTextEdit>& known : views_) {
            if (known == view) return;
        }
        views_.append(view);
    }

    QString introspect(const QString& path) const override {
        return bridge_ ? bridge_->introspect(path) : QString();
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == text_interface) {
            if (const QTextEdit* view = view_at(message.path())) {
                // A text call that answer() does not take, such as one for the text itself, still
                // falls through to the bridge below.
                if (answer(*view, message, connection)) return true;
            }
        }
        return bridge_ ? bridge_->handleMessage(message, connection) : false;
    }

  private:
    const QTextEdit* view_at(const QString& path) const {
        for (const QPointer<QTextEdit>& view : views_) {
            // A view that was deleted leaves a null pointer in the list, which is passed over
            // here.
            if (view.isNull()) continue;
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view.data());
            // An object's path is the root followed by its unique id: for id 7 it would be
            // /org/a11y/atspi/accessible/7.
            if (accessible != nullptr &&
                path == accessible_root + "/" + QString::number(QAccessible::uniqueId(accessible)))
                return view.data();
        }
        return nullptr;
    }

    static bool answer(const QTextEdit& view, const QDBusMessage& message,
                       const QDBusConnection& connection) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.isEmpty()) return false;
        // The first argument is read as the character offset; one that does not convert to a
        // number counts as 0.
        const spoken_run run = spoken_attributes(*view.document(), arguments[0].toInt());
        const QString member = message.member();
        if (member == "GetAttributeRun" || member == "GetAttributes") {
            connection.send(message.createReply(
                QVariantList{QVariant::fromValue(run.attributes), run.start, run.end}));
            return true;
        }
        if (member == "GetAttributeValue" && arguments.size() >= 2) {
            // A name that the run does not have gives an empty string.
            connection.send(message.createReply(run.attributes.value(arguments[1].toString())));
            return true;
        }
        return false;
    }

    QPointer<QDBusVirtualObject> bridge_;
    QList<QPointer<QTextEdit>> views_;
};

}  // namespace

bool publish_text_attributes(QTextEdit* view) {
    if (!QAccessible::isActive()) return false;
    QDBusConnection bus(QStringLiteral("a11y"));
    if (!bus.isConnected()) return false;
    QObject* serving = bus.objectRegisteredAt(accessible_root);
    // The class has no Q_OBJECT macro, so qobject_cast could not tell it from another virtual
    // object.
    if (auto* ours = dynamic_cast<text_attributes*>(serving)) {
        ours->add(view);
        return true;
    }
    auto* bridge = qobject_cast<QDBusVirtualObject*>(serving);
    if (bridge == nullptr) return false;
    // QtDBus can put the attribute map into a reply once its type is registered.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    auto* ours = new text_attributes(bridge);
    ours->setParent(bridge);  // goes with Qt's bridge
    // The path has to be free first, since registering on an occupied one fails.
    bus.unregisterObject(accessible_root, QDBusConnection::UnregisterTree);
    if (!bus.registerVirtualObject(accessible_root, ours, QDBusConnection::SubPath)) {
        // Qt's bridge serves the bus again as before.
        bus.registerVirtualObject(accessible_root, bridge, QDBusConnection::SubPath);
        delete ours;
        return false;
    }
    ours->add(view);
    return true;
}

}  // namespace bidloom::platform::qt
