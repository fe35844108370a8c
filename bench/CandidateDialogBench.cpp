/*
 * Benchmarks the candidate selection dialog against a generated school of 1,000 to 100,000
 * students. TSchool fills the candidate, group and candidate-group relation containers once, and
 * Link points a form at them. Each benchmark then times either opening the form or switching its
 * group combo box. Switches go through Choose, which sets the index and emits activated as a user
 * pick would. Each benchmark declares N log N complexity over the student count.
 */
#include "examdoc/QorCandidateContainer.h"
#include "shell/CandidateSelectFormUnit.h"
#include "shell/DialogFields.h"
#include "tests/support/ClientStoreFixture.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLocale>
#include <QStringList>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>

namespace {

// Groups take GUID numbers 0 to 19, and the relations below spread students over exactly these.
constexpr int kGroups = 20;

// Only D1 and D2 are set: kind 1 marks groups and kind 2 candidates, so group 5 and student 5
// still get different GUIDs.
TGUID Guid(uint32_t kind, uint32_t number)
{
    TGUID guid;
    guid.D1 = number;
    guid.D2 = uint16_t(kind);
    return guid;
}

// Half the students in no group, the other half spread over the groups, in
// shuffled order; names repeat and differ in case and accents, as real
// class lists do. Sorted as in English rather than by the C locale's
// cheaper comparison.
class TSchool
{
public:
    explicit TSchool(int students)
    {
        // This sets the process-wide default locale and does not restore it, so every later
        // benchmark in the process runs under English (United States) as well.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        const QStringList surnames { QStringLiteral("Okafor"), QStringLiteral("Ångström"), QStringLiteral("de Vries"),
            QStringLiteral("Nakamura"), QStringLiteral("Éluard"), QStringLiteral("MacLeod"), QStringLiteral("Żak"),
            QStringLiteral("Oyelaran"), QStringLiteral("ortega"), QStringLiteral("Lindqvist"), QStringLiteral("Brandt"),
            QStringLiteral("Çelik"), QStringLiteral("Quispe"), QStringLiteral("Haddad"), QStringLiteral("Vukovic"),
            QStringLiteral("Tamm"), QStringLiteral("Ferreira"), QStringLiteral("Kowalczyk"), QStringLiteral("Ngata"),
            QStringLiteral("Ivanova"), QStringLiteral("Sørensen"), QStringLiteral("Abara"),
            QStringLiteral("Pellegrini") };
        const QStringList givenNames { QStringLiteral("Amara"), QStringLiteral("Björn"), QStringLiteral("chidi"),
            QStringLiteral("Dalia"), QStringLiteral("Émile"), QStringLiteral("Farid"), QStringLiteral("Greta"),
            QStringLiteral("Hana"), QStringLiteral("Ilse"), QStringLiteral("Joaquín"), QStringLiteral("Kofi"),
            QStringLiteral("Lena"), QStringLiteral("Mateus"), QStringLiteral("Noor"), QStringLiteral("Oskar"),
            QStringLiteral("Priya"), QStringLiteral("Rafe"), QStringLiteral("Saoirse"), QStringLiteral("Tomasz") };
        for (int group = 0; group < kGroups; ++group) {
            auto item = std::make_unique<TGroup>();
            item->SetGUID(Guid(1, group));
            item->SetName(QStringLiteral("Form %1").arg(group + 1));
            Groups.Add(std::move(item));
        }
        std::vector<int> order(students);
        for (int index = 0; index < students; ++index)
            order[index] = index;
        // A fixed seed keeps the shuffled insertion order the same from run to run, so timings of
        // different runs compare.
        std::shuffle(order.begin(), order.end(), std::mt19937(20240611));
        for (const int index : order) {
            auto candidate = std::make_unique<TCandidate>();
            candidate->SetGUID(Guid(2, index));
            // With 23 surnames and 19 given names, index 30 gives "Oyelaran Björn 0", and index
            // 467 gives the same name again. The number suffix only rises every 874 indices, so
            // names repeat throughout.
            candidate->SetName(surnames[index % surnames.size()] + u' '
                + givenNames[(index / surnames.size()) % givenNames.size()] + u' '
                + QString::number(index / (surnames.size() * givenNames.size() * 2)));
            // Only odd indices get a relation, to group (index / 2) % 20; for example, index 3
            // goes to group 1 and index 41 to group 0. Even indices stay ungrouped, making the
            // half in no group.
            if (index % 2 == 1) {
                auto relation = std::make_unique<TCGRelation>();
                relation->SetCandGUID(candidate->GUID());
                relation->SetGroupGUID(Guid(1, (index / 2) % kGroups));
                Relations.Add(std::move(relation));
            }
            Candidates.Add(std::move(candidate));
        }
    }

    // The form keeps pointers to these containers, so the school must outlive it; each benchmark
    // declares the school before the form for that reason.
    void Link(TCandidateSelectForm& form)
    {
        form.SetCandidatesContainer(&Candidates);
        form.SetGroupsContainer(&Groups);
        form.SetCGRelationsContainer(&Relations);
    }

    TCandidateContainer Candidates;
    TGroupContainer Groups;
    TCGRelationsContainer Relations;
};

// Creating and showing the dialog, which opens on the students in no group.
void BM_OpenCandidateDialog(benchmark::State& state)
{
    TClientStoreFixture store;
    TSchool school(int(state.range(0)));
    for (auto _ : state) {
        auto form = std::make_unique<TCandidateSelectForm>();
        school.Link(*form);
        form->show();
        // Reading the name combo's count keeps the filled dialog from being treated as unused
        // work.
        benchmark::DoNotOptimize(form->CandidateNameComboBox->count());
        // Destroying the form and flushing deferred deletes are left untimed. Each iteration then
        // times only creation and showing, and objects deleted later do not pile up across
        // iterations.
        state.PauseTiming();
        form.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}

// Returns the first entry that holds no TGroup, which is the entry for students in no group, or -1
// when every entry holds one.
int StudentsInNoGroupEntry(const QComboBox& groups)
{
    for (int index = 0; index < groups.count(); ++index)
        if (!ComboObject<TGroup>(&groups, index))
            return index;
    return -1;
}

void Choose(QComboBox& combo, int index)
{
    combo.setCurrentIndex(index);
    // setCurrentIndex does not emit activated, which Qt emits only for user interaction, so it is
    // emitted by hand to run whatever is connected to a user's choice.
    Q_EMIT combo.activated(index);
}

// Going from group to group.
void BM_SwitchCandidateGroup(benchmark::State& state)
{
    TClientStoreFixture store;
    TSchool school(int(state.range(0)));
    TCandidateSelectForm form;
    school.Link(form);
    form.show();
    const int noGroup = StudentsInNoGroupEntry(*form.GroupComboBox);
    int index = noGroup;
    for (auto _ : state) {
        // The index steps round the combo and skips the no-group entry, so each timed step moves
        // between two groups. With the no-group entry at 0 and 21 entries, the index runs 1, 2, …,
        // 20, then wraps to 1.
        do
            index = (index + 1) % form.GroupComboBox->count();
        while (index == noGroup);
        Choose(*form.GroupComboBox, index);
        benchmark::DoNotOptimize(form.CandidateNameComboBox->count());
    }
    state.SetComplexityN(state.range(0));
}

// Going from a group back to the students in no group, half the school.
void BM_SwitchToStudentsInNoGroup(benchmark::State& state)
{
    TClientStoreFixture store;
    TSchool school(int(state.range(0)));
    TCandidateSelectForm form;
    school.Link(form);
    form.show();
    const int noGroup = StudentsInNoGroupEntry(*form.GroupComboBox);
    for (auto _ : state) {
        state.PauseTiming();
        // The untimed move goes to entry 1 when the no-group entry is first, and to entry 0
        // otherwise, so the timed switch always changes the current index.
        Choose(*form.GroupComboBox, noGroup == 0 ? 1 : 0);
        state.ResumeTiming();
        Choose(*form.GroupComboBox, noGroup);
        benchmark::DoNotOptimize(form.CandidateNameComboBox->count());
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_OpenCandidateDialog)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_SwitchCandidateGroup)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_SwitchToStudentsInNoGroup)
    ->Unit(benchmark::kMillisecond)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Complexity(benchmark::oNLogN);

} // namespace
