#pragma once

#include <QAccessible>
#include <QMetaEnum>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <vector>

// One object a screen reader reaches from a window, as it reaches it.
struct TAccessibleNode
{
    int Depth = 0;
    QAccessible::Role Role = QAccessible::NoRole;
    QString Name;
    // The whole text of its text interface, if it has one.
    QString Text;
    // An action beyond taking the focus, or a value.
    bool Operable = false;
    QString ClassName;
};

inline void CollectAccessibleNodes(QAccessibleInterface* node, int depth, QSet<QAccessibleInterface*>& seen,
    std::vector<TAccessibleNode>& out)
{
    if (!node || !node->isValid() || node->state().invisible || seen.contains(node) || depth > 60)
        return;
    seen.insert(node);
    TAccessibleNode entry;
    entry.Depth = depth;
    entry.Role = node->role();
    entry.Name = node->text(QAccessible::Name);
    if (QAccessibleTextInterface* text = node->textInterface())
        entry.Text = text->text(0, text->characterCount());
    QStringList actions = node->actionInterface() ? node->actionInterface()->actionNames() : QStringList();
    actions.removeAll(QAccessibleActionInterface::setFocusAction());
    entry.Operable = !actions.isEmpty() || node->valueInterface();
    entry.ClassName = node->object() ? QString::fromLatin1(node->object()->metaObject()->className()) : QString();
    out.push_back(entry);
    for (int i = 0; i < node->childCount(); ++i)
        CollectAccessibleNodes(node->child(i), depth + 1, seen, out);
}

// The visible objects under root, depth first in the order a screen reader
// walks them.
inline std::vector<TAccessibleNode> AccessibleTree(QObject* root)
{
    std::vector<TAccessibleNode> nodes;
    QSet<QAccessibleInterface*> seen;
    CollectAccessibleNodes(QAccessible::queryAccessibleInterface(root), 0, seen, nodes);
    return nodes;
}

inline QString AccessibleRoleName(QAccessible::Role role)
{
    const char* key = QMetaEnum::fromType<QAccessible::Role>().valueToKey(role);
    return key ? QString::fromLatin1(key) : QString::number(int(role), 16);
}

// One line per object: role, name in quotes, and its text after a colon,
// line breaks shown as "|".
inline QString DumpAccessibleTree(const std::vector<TAccessibleNode>& nodes)
{
    QString dump;
    for (const TAccessibleNode& node : nodes) {
        dump += QString(node.Depth * 2, u' ') + AccessibleRoleName(node.Role) + QStringLiteral(" \"") + node.Name + u'"';
        if (!node.Text.isEmpty())
            dump += QStringLiteral(": ")
                + QString(node.Text).replace(u'\n', u'|').remove(QChar::ObjectReplacementCharacter).simplified();
        dump += u'\n';
    }
    return dump;
}

// The objects a candidate can operate that a screen reader could not name.
inline QStringList NamelessOperableObjects(const std::vector<TAccessibleNode>& nodes)
{
    QStringList nameless;
    for (const TAccessibleNode& node : nodes)
        if (node.Operable && (node.Name.trimmed().isEmpty() || node.Role == QAccessible::NoRole))
            nameless.append(AccessibleRoleName(node.Role) + u' ' + node.ClassName);
    return nameless;
}
