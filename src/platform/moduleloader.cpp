#include "platform/moduleloader.h"

#include "platform/logging.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>

#ifndef CORVELLA_MODULE_SUBDIR
#define CORVELLA_MODULE_SUBDIR "../lib/corvella"
#endif
#ifndef CORVELLA_MODULE_SUFFIX
#define CORVELLA_MODULE_SUFFIX ".so"
#endif

namespace ModuleLoader {

namespace {

struct Entry
{
    void *address = nullptr;
    QString error;
};

QString fileName(const QString &name)
{
    return QStringLiteral("corvella-%1" CORVELLA_MODULE_SUFFIX).arg(name);
}

// The module's library, opened on the first ask; never unloaded, as its code runs until
// the program ends. Null, with the reason in *error, when it cannot be opened.
QLibrary *library(const QString &name, QString *error)
{
    static QHash<QString, QLibrary *> opened;
    static QHash<QString, QString> failures;
    if (QLibrary *library = opened.value(name))
        return library;
    if (failures.contains(name)) {
        *error = failures.value(name);
        return nullptr;
    }
    const QString file = fileName(name);
    const QStringList folders = searchFolders();
    QString path;
    for (const QString &folder : folders) {
        const QString candidate = QDir(folder).filePath(file);
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        *error =
            QStringLiteral("%1 is in none of %2").arg(file, folders.join(QStringLiteral(", ")));
        failures.insert(name, *error);
        return nullptr;
    }
    auto *library = new QLibrary(path);
    // Every symbol bound now: a module that does not fit this program fails here, with
    // the name of what it misses, and not in the middle of a scan.
    library->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!library->load()) {
        *error = library->errorString();
        delete library;
        failures.insert(name, *error);
        return nullptr;
    }
    opened.insert(name, library);
    return library;
}

Entry find(const QString &name, const char *symbol)
{
    Entry entry;
    QLibrary *module = library(name, &entry.error);
    if (!module)
        return entry;
    entry.address = reinterpret_cast<void *>(module->resolve(symbol));
    if (!entry.address)
        entry.error = QStringLiteral("%1 has no entry point %2")
                          .arg(module->fileName(), QString::fromLatin1(symbol));
    return entry;
}

} // namespace

QStringList searchFolders()
{
    const QString named = qEnvironmentVariable("CORVELLA_MODULE_DIR");
    if (!named.isEmpty())
        return {named};
    const QString exeDir = QCoreApplication::applicationDirPath();
    return {exeDir,
            QDir::cleanPath(exeDir + QLatin1Char('/') + QStringLiteral(CORVELLA_MODULE_SUBDIR))};
}

void *entry(const QString &name, const char *symbol, QString *error)
{
    // Each entry point is looked up once, and a failure is logged once.
    static QHash<QString, Entry> entries;
    const QString key = name + QLatin1Char('/') + QLatin1String(symbol);
    auto it = entries.find(key);
    if (it == entries.end()) {
        it = entries.insert(key, find(name, symbol));
        if (it->address)
            qCInfo(lcPlatform).noquote() << "module" << name << "loaded";
        else
            qCWarning(lcPlatform).noquote() << "module" << name << "not loaded:" << it->error;
    }
    if (!it->address && error)
        *error = it->error;
    return it->address;
}

} // namespace ModuleLoader
