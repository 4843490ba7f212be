#pragma once

#include <QDir>
#include <QTemporaryDir>

namespace kestrum::test {

// Every GUI test binary runs in a home folder of its own, so the user folder,
// the database and the single-instance key never meet a real user's.
class TestHome {
public:
    static QString path();
};

} // namespace kestrum::test
