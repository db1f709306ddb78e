// A line in memory for protocol tests. Its clock is virtual: it moves only when the link waits,
// straight to the arrival of the byte waited for, so a test of a 15-second limit takes no time.
// The far side of each port answers in the same thread by delivering bytes dated on that clock.
#pragma once

#include "programmer/Transport.h"

#include <deque>
#include <functional>
#include <memory>

class TransportMemoire : public Transport {
public:
    // The device behind a port: told of every write and of the instant it was made (ns).
    class Pair {
    public:
        virtual ~Pair() = default;
        virtual void recevoir(TransportMemoire& ligne, const QByteArray& octets,
                              qint64 instantNs) = 0;
    };
    // The device behind port n; nullptr when nothing is there (the port does not open).
    using Ouvreur = std::function<std::shared_ptr<Pair>(int numero)>;

    explicit TransportMemoire(Ouvreur ouvreur);

    // A byte that reaches the program at `instantNs`. Bytes are kept in order of arrival.
    void livrer(char octet, qint64 instantNs);

    qint16 ouvrir(int numero) override;
    void fermer() override;
    bool ouvert() const override { return m_pair != nullptr && !interrompue(); }
    void ecrire(const QByteArray& octets) override;
    qint64 octetsEnAttente() const override;
    bool attendreOctets(qint64 nombre, double secondes, bool evenements) override;
    QByteArray lire() override;
    void viderEntree() override;
    qint64 horlogeNs() const override { return m_maintenant; }
    void patienter(double secondes, bool evenements) override;

private:
    struct Arrivee {
        char octet;
        qint64 instant;
    };
    Ouvreur m_ouvreur;
    std::shared_ptr<Pair> m_pair;
    std::deque<Arrivee> m_arrivees;
    qint64 m_maintenant = 0;
};
