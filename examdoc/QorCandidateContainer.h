#pragma once

#include "platform/Guid.h"
#include "platform/Stream.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

// The server's people lists as the exam-list reply carries them, with the
// password checks the client makes locally against the hashes it was sent.

// Every list begins with it; readers do not check it.
constexpr int32_t kPeopleListSignature = 13544699;
// Teachers of this exact name are the server's own account.
inline constexpr char16_t kServerTeacherName[] = u"Teacher";

// h := 128, then h := h * (c * i) + i * i for each UTF-16 unit c at position
// i from 1, all modulo 2^32. The empty text gives 128, which means "no password".
uint32_t CandidatePasswordHash(const QString& password);
constexpr uint32_t kNoCandidatePasswordHash = 128;
// h := 220300, then h := (2ci)^2 * h * (12 - i) * (77 - c) for each unit, all
// modulo 2^32; the result is h - n.
int32_t TeacherOldFormatPasswordHash(const QString& password);
// CRC-32 of the text in the system ANSI code page.
uint32_t TeacherNewFormatPasswordHash(const QString& password);
// Equal apart from the case of the ASCII letters a to z.
bool SamePeopleName(const QString& a, const QString& b);

class TCandidate
{
public:
    explicit TCandidate(bool AInitialiezGUID = false);

    const TGUID& GUID() const { return FGUID; }
    void SetGUID(const TGUID& value) { FGUID = value; }
    uint32_t ID() const { return FID; }
    void SetID(uint32_t value) { FID = value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    bool Disabled() const { return FDisabled; }
    void SetDisabled(bool value) { FDisabled = value; }
    uint32_t PasswordHash() const { return FPasswordHash; }
    void SetPasswordHash(uint32_t value) { FPasswordHash = value; }
    int ImageIndex() const { return FDisabled ? 8 : 1; }

    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

    bool CheckPassword(const QString& APasswordString) const;
    void SetPassword(const QString& APasswordString);

private:
    TGUID FGUID;
    uint32_t FID = 0;
    QString FName;
    bool FDisabled = false;
    uint32_t FPasswordHash = 0;
};

class TGroup
{
public:
    explicit TGroup(bool AInitializeGUID = false);

    const TGUID& GUID() const { return FGUID; }
    void SetGUID(const TGUID& value) { FGUID = value; }
    uint32_t ID() const { return FID; }
    void SetID(uint32_t value) { FID = value; }
    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& value) { FDescription = value; }
    int ImageIndex() const { return 0; }

    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

private:
    TGUID FGUID;
    uint32_t FID = 0;
    QString FName;
    QString FDescription;
};

// One student in one group.
class TCGRelation
{
public:
    explicit TCGRelation(bool AInitializeGUID = false);

    const TGUID& GUID() const { return FGUID; }
    void SetGUID(const TGUID& value) { FGUID = value; }
    uint32_t ID() const { return FID; }
    void SetID(uint32_t value) { FID = value; }
    const TGUID& CandGUID() const { return FCandidateGUID; }
    void SetCandGUID(const TGUID& value) { FCandidateGUID = value; }
    const TGUID& GroupGUID() const { return FGroupGUID; }
    void SetGroupGUID(const TGUID& value) { FGroupGUID = value; }

    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

private:
    TGUID FGUID;
    uint32_t FID = 0;
    TGUID FGroupGUID;
    TGUID FCandidateGUID;
};

class TTeacher
{
public:
    explicit TTeacher(bool AInitializeGUID = false);

    const TGUID& GUID() const { return FGUID; }
    void SetGUID(const TGUID& value) { FGUID = value; }
    uint32_t ID() const { return FID; }
    void SetID(uint32_t value) { FID = value; }
    const QString& TeacherName() const { return FTeacherName; }
    void SetTeacherName(const QString& value) { FTeacherName = value; }
    int32_t TeacherPassword() const { return FTeacherPassword; }
    void SetTeacherPassword(int32_t value) { FTeacherPassword = value; }
    bool IsNewFormatPassword() const { return FIsNewFormatPassword; }
    void SetIsNewFormatPassword(bool value) { FIsNewFormatPassword = value; }
    uint32_t TeacherNewFormatPassword() const { return FTeacherNewFormatPassword; }
    void SetTeacherNewFormatPassword(uint32_t value) { FTeacherNewFormatPassword = value; }
    // The plain text of the last SetPassword; never in a record.
    const QString& Password() const { return FPassword; }

    void LoadFromStream(TStream& ASourceStream);
    void SaveToStream(TStream& ADestStream) const;

    bool CheckPassword(const QString& APassString) const;
    // Stores both hashes and switches to the new format.
    void SetPassword(const QString& APassString);

private:
    TGUID FGUID;
    uint32_t FID = 0;
    QString FTeacherName;
    int32_t FTeacherPassword = 0;
    bool FIsNewFormatPassword = false;
    uint32_t FTeacherNewFormatPassword = 0;
    QString FPassword;
};

// An owning list in server order. LoadFromStream replaces the whole list, or,
// when the list in the stream is damaged (EQorIncorrectFileFormat), leaves
// it as it was.
template <typename T>
class TPeopleContainer
{
public:
    int Count() const { return int(FItems.size()); }
    // Raises ERangeError outside 0 .. Count - 1.
    T* Item(int AIndex) const;
    void Clear() { FItems.clear(); }
    void Add(std::unique_ptr<T> item) { FItems.push_back(std::move(item)); }
    // Exchanges the whole lists, so that a reply read apart takes over at once.
    void Swap(TPeopleContainer& AOther) noexcept { FItems.swap(AOther.FItems); }
    void SaveToStream(TStream& ADestStream) const;

protected:
    std::vector<std::unique_ptr<T>> FItems;
};

class TCandidateContainer : public TPeopleContainer<TCandidate>
{
public:
    void LoadFromStream(TStream& ASourceStream);
    TCandidate* GetCandidateItem(int AIndex) const { return Item(AIndex); }
    // The first student with that GUID, or nullptr.
    TCandidate* GetCandidate(const TGUID& AGUID) const;
    bool CandidateNameExists(const QString& AName) const;
};

class TGroupContainer : public TPeopleContainer<TGroup>
{
public:
    void LoadFromStream(TStream& ASourceStream);
    TGroup* GetGroupItem(int AIndex) const { return Item(AIndex); }
    TGroup* GetGroup(const TGUID& AGUID) const;
    bool GroupNameExists(const QString& AName) const;
};

class TTeacherContainer : public TPeopleContainer<TTeacher>
{
public:
    // With AIgnoreTeacher false the server's own "Teacher" is left out; the
    // client keeps every teacher.
    void LoadFromStream(TStream& ASourceStream, bool AIgnoreTeacher = true);
    TTeacher* GetTeacherItem(int AIndex) const { return Item(AIndex); }
};

class TCGRelationsContainer : public TPeopleContainer<TCGRelation>
{
public:
    // A negative count reads as no relations.
    void LoadFromStream(TStream& ASourceStream);
    // The student belongs to at least one group.
    bool CandidateExists(const TGUID& AGUID) const;
    // The group's relations in list order; the container keeps them.
    std::vector<TCGRelation*> EnumRelationsByGroupGuid(const TGUID& AGUID) const;
    // The group of the student's first relation; all zero when he has none.
    TGUID GetGroupGUIDByCandidateGUID(const TGUID& ACandidateGUID) const;
};
