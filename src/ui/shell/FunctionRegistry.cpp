/*
 * Keeps the id-to-opener map behind a function-local static, so static registrations from other
 * files find it constructed whatever order those files initialise in.
 */
#include "shell/FunctionRegistry.h"

#include <QHash>

namespace qv::ui::functions {

namespace {

QHash<QString, Opener> &registry()
{
    static QHash<QString, Opener> openers;
    return openers;
}

} // namespace

bool registerFunction(const QString &id, Opener open)
{
    if (open)
        registry().insert(id, std::move(open));
    else
        registry().remove(id);
    return true;
}

void unregisterFunction(const QString &id) { registry().remove(id); }

Opener opener(const QString &id) { return registry().value(id); }

bool isRegistered(const QString &id) { return registry().contains(id); }

} // namespace qv::ui::functions
