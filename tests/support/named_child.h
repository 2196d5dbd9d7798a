// SPDX-License-Identifier: MIT
// Finds a menu or menu item of the window by its object name, the way the tests reach them.
#pragma once

#include <QAction>
#include <QObject>

#include <stdexcept>
#include <string>

namespace tamrivo::test {

// Throws when there is no such child, which fails the test that asked with the name in the message.
template <typename Child = QAction>
Child& Named(const QObject& parent, const char* name)
{
    Child* child = parent.findChild<Child*>(QLatin1String(name));
    if (!child) throw std::runtime_error(std::string("the window has no ") + name);
    return *child;
}

}  // namespace tamrivo::test
