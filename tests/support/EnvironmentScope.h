/*
 * Changes environment variables of this process for a scope and puts each one back as it was when
 * the scope first touched it, set to its old value or unset.
 */
#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Sets or clears environment variables of this process for a scope; each
// one gets its earlier state back when the scope ends.
class TEnvironmentScope
{
public:
    TEnvironmentScope() = default;
    TEnvironmentScope(const TEnvironmentScope&) = delete;
    TEnvironmentScope& operator=(const TEnvironmentScope&) = delete;

    ~TEnvironmentScope()
    {
        // Restores in reverse order of first change. Save keeps only the first state per name, so
        // a variable that was Set twice still gets its value from before the scope.
        for (auto saved = FSaved.rbegin(); saved != FSaved.rend(); ++saved) {
            if (saved->WasSet)
                qputenv(saved->Name.constData(), saved->Value);
            else
                qunsetenv(saved->Name.constData());
        }
    }

    void Set(const char* name, const QString& value)
    {
        Save(name);
        qputenv(name, value.toUtf8());
    }

    void Unset(const char* name)
    {
        Save(name);
        qunsetenv(name);
    }

private:
    struct TSaved
    {
        QByteArray Name;
        // Kept apart from Value because qgetenv gives an empty result both for an unset variable
        // and for one set to empty.
        bool WasSet;
        QByteArray Value;
    };

    void Save(const char* name)
    {
        // A name already saved is skipped, so a later Set or Unset never overwrites the state that
        // must come back.
        for (const TSaved& saved : FSaved)
            if (saved.Name == name)
                return;
        FSaved.push_back({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
    }

    std::vector<TSaved> FSaved;
};
