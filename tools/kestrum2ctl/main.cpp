/*
 * Runs kestrum2ctl. The first argument picks a command from a registry keyed by name, and the rest
 * go to that command's run function. Errors it throws become a message on stderr and exit code 1;
 * a missing or unknown command prints every usage line and returns 2.
 */
#include <cstdio>
#include <exception>

#include <QCoreApplication>

#include "common/Errors.h"
#include "tools/kestrum2ctl/Command.h"

namespace kestrum::ctl {

std::map<QString, Command>& commands()
{
    // As a function-local static, the registry is built on its first call. Registrations made from
    // other files during static initialization therefore find it ready, whatever the file order.
    static std::map<QString, Command> registry;
    return registry;
}

QString takeOption(QStringList& args, const QString& name, const QString& fallback)
{
    // Only the first occurrence counts. A name with nothing after it returns the fallback and
    // stays in args. For example, {"--password", "P", "a.zip"} returns "P" and leaves {"a.zip"}.
    const qsizetype at = args.indexOf(name);
    if (at < 0 || at + 1 >= args.size())
        return fallback;
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

} // namespace kestrum::ctl

static int usage()
{
    std::fputs("usage:\n", stderr);
    for (const auto& [name, command] : kestrum::ctl::commands())
        std::fprintf(stderr, "  kestrum2ctl %s\n", qPrintable(command.usage));
    return 2;
}

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const auto found = kestrum::ctl::commands().find(args.takeFirst());
    if (found == kestrum::ctl::commands().end())
        return usage();
    try {
        return found->second.run(args);
    } catch (const kestrum::SilentAbort&) {
        return 1;
    } catch (const kestrum::Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
