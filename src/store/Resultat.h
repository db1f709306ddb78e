// What a read or a write of the data modules gives back: its value, or why the database did not
// give it. A read that fails is never an empty list.
#pragma once

#include <QString>

#include <optional>
#include <utility>

namespace store {

// Why a read or a write was refused.
enum class Cause {
    Base,     // the database failed; the message is its own
    Absente,  // the row to change or read no longer exists (another desk deleted it)
    Doublon,  // another row already has this name
    Utilisee, // other rows still use the row to delete
};

struct Refus {
    Cause cause = Cause::Base;
    QString message; // the database's message with Cause::Base
};

inline Refus refusBase(QString message) {
    return {Cause::Base, std::move(message)};
}

// The value of a write that gives nothing back.
struct Fait {};

template <typename T> class [[nodiscard]] Resultat {
public:
    Resultat(T valeur)
        : m_valeur(std::move(valeur)) {}
    Resultat(Refus refus)
        : m_refus(std::move(refus)) {}

    bool ok() const { return m_valeur.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& valeur() const { return *m_valeur; }
    T& valeur() { return *m_valeur; }
    const T& operator*() const { return *m_valeur; }
    const T* operator->() const { return &*m_valeur; }

    const Refus& refus() const { return m_refus; }
    Cause cause() const { return m_refus.cause; }
    const QString& erreur() const { return m_refus.message; }

private:
    std::optional<T> m_valeur;
    Refus m_refus;
};

using Issue = Resultat<Fait>;

} // namespace store
