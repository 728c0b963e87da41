// The windows keep their controls private; tests reach a control as the
// language files do, by its objectName.
#pragma once

#include <gtest/gtest.h>

#include <QObject>
#include <QString>

namespace orbisk::test {

template <typename T>
T* Control(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

}  // namespace orbisk::test
