#include <QTest>
class TestPortes : public QObject {
    Q_OBJECT
};
QTEST_MAIN(TestPortes)
#include "TestPortes.moc"
