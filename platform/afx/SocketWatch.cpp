/*
 * Turns Qt's read and write notifiers for one socket into two callbacks. Want switches each
 * direction on or off as the caller's needs change.
 */
#include "afx/SocketWatch.h"

#include <QSocketNotifier>

struct CSocketWatch::Impl {
  QSocketNotifier* read = nullptr;
  QSocketNotifier* write = nullptr;
};

CSocketWatch::CSocketWatch(int fd, std::function<void()> readable, std::function<void()> writable) : m(new Impl)
{
  m->read = new QSocketNotifier(fd, QSocketNotifier::Read);
  m->write = new QSocketNotifier(fd, QSocketNotifier::Write);
  // A socket with room in its send buffer stays writable, so this notifier left on would call
  // writable again and again.
  m->write->setEnabled(false);
  QObject::connect(m->read, &QSocketNotifier::activated, m->read, [f = std::move(readable)] { f(); });
  QObject::connect(m->write, &QSocketNotifier::activated, m->write, [f = std::move(writable)] { f(); });
}

CSocketWatch::~CSocketWatch()
{
  // the notifiers go once the loop is out of their signal (this may run inside it)
  for (QSocketNotifier* n : {m->read, m->write}) {
    n->setEnabled(false);
    // Drops the callbacks at once, although the notifiers themselves live until the loop deletes
    // them.
    QObject::disconnect(n, nullptr, nullptr, nullptr);
    n->deleteLater();
  }
  delete m;
}

void CSocketWatch::Want(bool read, bool write)
{
  // Leaves a notifier alone when its state already fits.
  if (m->read->isEnabled() != read)
    m->read->setEnabled(read);
  if (m->write->isEnabled() != write)
    m->write->setEnabled(write);
}
