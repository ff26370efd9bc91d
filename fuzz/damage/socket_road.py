#!/usr/bin/env python3
"""The automation socket of a started Loxmere, tried from outside.

Loxmere is started off screen with a runtime folder of its own and spoken to
over its socket (<runtime>/loxmere/<pid>.sock) frame by frame, as a client
would, or through "macrobench x.bas /x" where a script's GetObject is the
road:

  frames    malformed frames (cut inside, lengths that lie, unknown types,
            counts and texts past the end, values that cannot be, object
            ids never given, bytes after the end, random bytes, flipped
            bytes), each after a sound GetActive on its connection; the
            server is asked a sound call on a new connection every few
            frames
  users     connections of another user (root only: the server's user and
            'nobody', both ways round); refused and logged
  folders   the runtime folder prepared: open to others, not a folder, a
            link, another user's; a non-socket where the socket goes; a
            running-object entry that is no file (or a link to one, a FIFO,
            a folder, damaged text)
  idle      1 100 connections that send nothing, with the program under
            RLIMIT_NOFILE 256; afterwards a call must be served again
  lengths   connections announcing frames of 64 MB and more, sending a
            little: the program's memory must grow with what arrives

A crash is the program (or macrobench) ended by a signal, a hang a call
that is not answered in its time limit, a wrong success a malformed frame
answered as done (or its connection kept), a refused user served, a
prepared folder used, an entry or a link's target left wrong, or memory
grown with the lengths announced.

  fuzz/damage/socket_road.py [--frames 2000] [--idle 1100] [--keep DIR]
"""
import argparse
import os
import pwd
import random
import resource
import shutil
import signal
import socket
import stat
import struct
import subprocess
import sys
import tempfile
import time

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
BIN = os.path.join(ROOT, 'build', 'bin')
CLSID_TEXT = '{1A03CE55-B581-4979-A342-DC0F7B8AFBFF}'
CLSID = struct.pack('<IHH', 0x1A03CE55, 0xB581, 0x4979) + bytes.fromhex('A342DC0F7B8AFBFF')
MAX_FRAME = 64 << 20
GET_ACTIVE, GET_IDS, INVOKE, RELEASE, ENUM_NEXT, REPLY = 2, 3, 4, 5, 6, 0x80
VT_UNKNOWN = 13
VT_I4, VT_BSTR, VT_DISPATCH, VT_VARIANT, VT_ARRAY, VT_BYREF = 3, 8, 9, 12, 0x2000, 0x4000
NOBODY = 65534
# the other user's client runs a python every user may run
PEER_PYTHON = '/usr/bin/python3' if os.path.exists('/usr/bin/python3') else sys.executable


def u16(v):
    return struct.pack('<H', v & 0xFFFF)


def u32(v):
    return struct.pack('<I', v & 0xFFFFFFFF)


def text(s):
    b = s.encode()
    return u32(len(b)) + b


def frame(body, length=None):
    return u32(len(body) if length is None else length) + body


def get_active(req=1):
    return bytes([GET_ACTIVE]) + u32(req) + CLSID


def get_ids(obj, names, req=2):
    return bytes([GET_IDS]) + u32(req) + u32(obj) + u32(len(names)) + b''.join(text(n) for n in names)


def invoke(obj, dispid, args=b'', count=0, named=b'', named_count=0, flags=2, req=3):
    return (bytes([INVOKE]) + u32(req) + u32(obj) + struct.pack('<i', dispid) + u16(flags) + u32(count) + args +
            u32(named_count) + named)


def by_value(vt, payload):
    return b'\x00' + u16(vt) + payload


# ---------------------------------------------------------------------------
# A connection

class Conn:
    def __init__(self, path, timeout=10.0):
        self.s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.s.settimeout(timeout)
        # a full queue of waiting connections answers EAGAIN at once: try again
        end = time.time() + timeout
        while True:
            try:
                self.s.connect(path)
                break
            except BlockingIOError:
                if time.time() > end:
                    self.s.close()
                    raise
                time.sleep(0.01)

    def send(self, data):
        self.s.sendall(data)

    def reply(self):
        """('reply', body) | ('closed', None) | ('timeout', None)"""
        try:
            head = self._exactly(4)
            if head is None:
                return 'closed', None
            body = self._exactly(struct.unpack('<I', head)[0])
            if body is None:
                return 'closed', None
            return 'reply', body
        except socket.timeout:
            return 'timeout', None
        except (ConnectionResetError, BrokenPipeError):
            return 'closed', None

    def _exactly(self, n):
        got = b''
        while len(got) < n:
            chunk = self.s.recv(min(n - len(got), 1 << 20))
            if not chunk:
                return None
            got += chunk
        return got

    def close(self):
        try:
            self.s.close()
        except OSError:
            pass


def reply_hr(body):
    if not body or len(body) < 9 or body[0] != REPLY:
        return None
    return struct.unpack('<i', body[5:9])[0]


def reply_object(body):
    # Reply, request, hr, then the value: VT_DISPATCH, kind, id
    if reply_hr(body) != 0 or len(body) < 16:
        return None
    vt = struct.unpack('<H', body[9:11])[0]
    return struct.unpack("<I", body[12:16])[0] if vt in (VT_DISPATCH, VT_UNKNOWN) else None


def sound_call(path, timeout=15.0):
    """A GetActive, GetIDs("Version") and the property's get on a new
    connection: 'ok', 'refused' (connect failed), 'closed' or 'timeout'."""
    try:
        c = Conn(path, timeout)
    except OSError:
        return 'refused', None
    try:
        c.send(frame(get_active()))
        state, body = c.reply()
        obj = reply_object(body) if state == 'reply' else None
        if obj is None:
            return (state if state != 'reply' else 'error'), body
        c.send(frame(get_ids(obj, ['Version'])))
        state, body = c.reply()
        if state != 'reply' or reply_hr(body) != 0:
            return (state if state != 'reply' else 'error'), body
        dispid = struct.unpack('<i', body[13:17])[0]
        c.send(frame(invoke(obj, dispid)))
        state, body = c.reply()
        if state != 'reply' or reply_hr(body) != 0:
            return (state if state != 'reply' else 'error'), body
        return 'ok', (obj, dispid)
    except OSError:
        return 'closed', None
    finally:
        c.close()


# ---------------------------------------------------------------------------
# A started Loxmere

STARTED = []  # every program this runner started, ended when it ends


class Server:
    def __init__(self, top, name, prepare=None, pre=None, rlimit_files=None, wrapper=None, own_uid=None):
        self.dir = tempfile.mkdtemp(prefix=name + '.', dir=top)
        os.chmod(self.dir, 0o755)
        self.runtime = os.path.join(self.dir, 'run')
        os.makedirs(self.runtime, mode=0o700)
        self.env = dict(os.environ)
        for k in ('DISPLAY', 'WAYLAND_DISPLAY'):
            self.env.pop(k, None)
        self.env.update(LX_REGISTRY_FILE=self.dir + '/registry', XDG_RUNTIME_DIR=self.runtime,
                        XDG_CONFIG_HOME=self.dir + '/config', LX_APPDATA_DIR=self.dir + '/config',
                        HOME=self.dir, QT_QPA_PLATFORM='offscreen')
        self.folder = os.path.join(self.runtime, 'loxmere')
        self.rot = os.path.join(self.folder, 'rot', CLSID_TEXT)
        self.pre = pre or []
        self.rlimit_files = rlimit_files
        self.wrapper = wrapper
        self.own_uid = own_uid
        self.prepare = prepare
        self.p = None
        self.logpath = os.path.join(self.dir, 'server.log')

    def chown_all(self, uid):
        for root, dirs, files in os.walk(self.dir):
            os.lchown(root, uid, uid)
            for x in dirs + files:
                os.lchown(os.path.join(root, x), uid, uid)

    def start(self, wait=True, limit=60.0):
        if self.own_uid is not None:
            self.chown_all(self.own_uid)
        if self.prepare:
            self.prepare(self)
        limit_files = self.rlimit_files

        def child():
            if limit_files:
                resource.setrlimit(resource.RLIMIT_NOFILE, (limit_files, limit_files))
        log = open(self.logpath, 'ab')
        cmd = self.pre + ([BIN + '/loxmere'] if not self.wrapper else ['sh', '-c', self.wrapper, 'sh', BIN + '/loxmere'])
        self.p = subprocess.Popen(cmd, env=self.env, stdout=log, stderr=log, start_new_session=True,
                                  preexec_fn=child)
        STARTED.append(self)
        log.close()
        if not wait:
            return True
        end = time.time() + limit
        while time.time() < end and self.p.poll() is None:
            if os.path.exists(self.socket_path()) and self.registered():
                time.sleep(0.3)
                return True
            time.sleep(0.05)
        return False

    def socket_path(self):
        return os.path.join(self.folder, '%d.sock' % self.p.pid)

    def registered(self):
        # the entry may be a FIFO or a link the program has still to replace
        try:
            fd = os.open(self.rot, os.O_RDONLY | os.O_NONBLOCK | os.O_NOFOLLOW)
        except OSError:
            return False
        try:
            if not stat.S_ISREG(os.fstat(fd).st_mode):
                return False
            return str(self.p.pid) in os.read(fd, 1 << 16).decode('latin-1').split()
        finally:
            os.close(fd)

    def alive(self):
        return self.p is not None and self.p.poll() is None

    def rss_kb(self):
        try:
            with open('/proc/%d/status' % self.p.pid) as f:
                for line in f:
                    if line.startswith('VmRSS:'):
                        return int(line.split()[1])
        except OSError:
            pass
        return 0

    def log(self):
        try:
            with open(self.logpath, 'rb') as f:
                return f.read().decode('utf-8', 'replace')
        except OSError:
            return ''

    def stop(self):
        if self.p and self.p.poll() is None:
            try:
                os.killpg(self.p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        if self.p:
            self.p.wait()

    def crashed(self):
        return self.p is not None and self.p.poll() is not None and self.p.returncode < 0


GET_OBJECT = ('Sub Main\r\n  Dim app As Object\r\n  On Error Resume Next\r\n'
              '  Set app = GetObject(, "Loxmere.Application")\r\n'
              '  If Err.Number <> 0 Then\r\n    Debug.Print "ERR|" & Err.Number & "|" & Err.Description\r\n'
              '  Else\r\n    Debug.Print "OK|" & app.Version\r\n  End If\r\nEnd Sub\r\n')


def macrobench_get_object(server, limit=60.0, pre=None):
    """('ok'|'err'|'crash'|'hang', text) of a script's GetObject."""
    path = os.path.join(server.dir, 'get.bas')
    with open(path, 'w') as f:
        f.write(GET_OBJECT)
    os.chmod(path, 0o644)
    p = subprocess.Popen((pre or []) + [BIN + '/macrobench', path, '/x'], env=server.env, stdout=subprocess.PIPE,
                         stderr=subprocess.STDOUT, start_new_session=True)
    try:
        out, _ = p.communicate(timeout=limit)
    except subprocess.TimeoutExpired:
        os.killpg(p.pid, signal.SIGKILL)
        p.wait()
        return 'hang', 'macrobench did not end in %.0f s' % limit
    out = out.decode('utf-8', 'replace')
    if p.returncode < 0:
        return 'crash', 'macrobench ended by signal %d' % -p.returncode
    for line in out.splitlines():
        if line.startswith('OK|'):
            return 'ok', line
        if line.startswith('ERR|'):
            return 'err', line
    return 'err', out.strip()[-200:]


# ---------------------------------------------------------------------------
# Counting

class Rows:
    def __init__(self):
        self.rows = {}
        self.finds = []
        self.skips = []

    verbose = False

    def add(self, road, state, wrong, note):
        if self.verbose:
            print(road, state, 'WRONG' if wrong else '', note, flush=True)
        r = self.rows.setdefault(road, [0, 0, 0, 0])
        r[0] += 1
        r[1] += state == 'crash'
        r[2] += state == 'hang'
        r[3] += bool(wrong)
        if state in ('crash', 'hang') or wrong:
            self.finds.append((road, state, wrong, note))

    def skip(self, road, why):
        self.skips.append((road, why))


# ---------------------------------------------------------------------------
# Malformed frames: each answers (bytes after the sound GetActive, strict,
# shut): strict frames cannot be read whole and must close the connection
# unanswered; shut ends our side after sending (a frame that lies about its
# length is then never whole).

def deep_variant(depth):
    v = by_value(VT_I4, u32(1))[1:]
    for _ in range(depth):
        v = u16(VT_VARIANT) + v
    return b'\x00' + v


def malformed(rng, obj, dispid):
    sound = [frame(get_active(9)), frame(get_ids(obj, ['Version', 'Name'])), frame(invoke(obj, dispid))]
    kind = rng.choice(['cut_inside', 'longer_then_end', 'shorter', 'flip', 'type', 'huge_text', 'huge_names',
                       'bad_object', 'bad_value', 'trailing', 'zero', 'over_limit', 'random', 'reply',
                       'named_huge', 'stacked'])
    if kind == 'cut_inside':
        body = rng.choice(sound)[4:]
        k = rng.randrange(1, len(body))
        return kind, frame(body[:k]), True, False
    if kind == 'longer_then_end':
        body = rng.choice(sound)[4:]
        return kind, frame(body, len(body) + rng.randint(1, 1 << 20)), True, True
    if kind == 'shorter':
        body = rng.choice(sound)[4:]
        return kind, frame(body, rng.randrange(1, len(body))), False, True
    if kind == 'flip':
        b = bytearray(rng.choice(sound))
        for _ in range(rng.randint(1, 4)):
            i = rng.randrange(4, len(b))
            b[i] ^= 1 << rng.randrange(8)
        return kind, bytes(b), False, True
    if kind == 'type':
        t = rng.choice([0, 1 + 9, 11, 0x3f, 0x7f, 0x81, 0xfe, 0xff])
        return kind, frame(bytes([t]) + u32(5) + CLSID), True, False
    if kind == 'huge_text':
        n = rng.choice([0xFFFFFFFF, 0x7FFFFFFF, 1 << 26, 1000])
        return kind, frame(bytes([GET_IDS]) + u32(4) + u32(obj) + u32(1) + u32(n) + b'Version'), True, False
    if kind == 'huge_names':
        n = rng.choice([0xFFFFFFFF, 1 << 24, 3])
        return kind, frame(bytes([GET_IDS]) + u32(4) + u32(obj) + u32(n) + text('Version')), True, False
    if kind == 'bad_object':
        other = rng.choice([0, obj + 1, obj + 1000, 0xFFFFFFFF])
        body = rng.choice([get_ids(other, ['Version']), invoke(other, dispid),
                           bytes([RELEASE]) + u32(6) + u32(other) + u32(1),
                           bytes([ENUM_NEXT]) + u32(6) + u32(obj) + u32(1)])  # a dispatch id is no enumerator
        return kind, frame(body), True, False
    if kind == 'bad_value':
        value = rng.choice([
            by_value(0x0FFF, b''),                                           # no such type
            by_value(VT_BSTR, u32(0xFFFFFF00) + b'abc'),                     # text past the end
            by_value(VT_ARRAY | VT_I4, u16(VT_I4) + u16(9) + (u32(1) + u32(0)) * 9 + u32(1)),  # 9 dimensions
            by_value(VT_ARRAY | VT_I4, u16(VT_I4) + u16(2) + u32(0xFFFFFFFF) + u32(0) + u32(0xFFFFFFFF) + u32(0)),
            by_value(VT_ARRAY | VT_VARIANT, u16(VT_VARIANT) + u16(1) + u32(1 << 30) + u32(0)),
            deep_variant(rng.choice([9, 64, 1000])),                         # nested past the limit
            by_value(VT_DISPATCH, b'\x01' + u32(obj + 77)),                  # an object never given
            by_value(VT_DISPATCH, b'\x05' + u32(obj)),                       # no such kind
            b'\x07' + u16(VT_I4) + u32(1),                                   # a by-reference mark of 7
        ])
        return kind, frame(invoke(obj, dispid, args=value, count=1)), True, False
    if kind == 'trailing':
        body = rng.choice(sound)[4:] + bytes(rng.randint(1, 64))
        return kind, frame(body), True, False
    if kind == 'zero':
        return kind, frame(b''), True, False
    if kind == 'over_limit':
        n = rng.choice([MAX_FRAME + 1, 0x7FFFFFFF, 0xFFFFFFFF])
        return kind, u32(n) + get_active(), True, False
    if kind == 'random':
        body = bytes(rng.randrange(256) for _ in range(rng.randint(1, 64)))
        return kind, frame(body), False, True
    if kind == 'reply':
        return kind, frame(bytes([REPLY]) + u32(1) + u32(0) + u16(0)), True, False
    if kind == 'named_huge':
        return kind, frame(invoke(obj, dispid, named_count=rng.choice([0xFFFFFFFF, 1 << 20]))), True, False
    # stacked: flipped bytes and a cut
    b = bytearray(rng.choice(sound)[4:])
    for _ in range(rng.randint(2, 6)):
        b[rng.randrange(len(b))] = rng.randrange(256)
    b = b[:rng.randrange(1, len(b) + 1)]
    return kind, frame(bytes(b)), False, True


def road_frames(rows, top, n, seed, keep):
    rng = random.Random(seed)
    srv = Server(top, 'frames')
    if not srv.start():
        rows.add('frames', 'crash' if srv.crashed() else 'hang', False, 'did not start: ' + srv.log()[-300:])
        return
    path = srv.socket_path()
    state, got = sound_call(path)
    if state != 'ok':
        rows.add('frames', 'hang', False, 'no sound call at the start: %s' % state)
        srv.stop()
        return
    _, dispid = got
    refusals = 0
    for i in range(n):
        try:
            c = Conn(path, 5.0)
            c.send(frame(get_active(1)))
            st, body = c.reply()
            obj = reply_object(body) if st == 'reply' else None
        except OSError as e:
            st, obj = 'refused', None
        if obj is None:
            rows.add('frames', 'crash' if srv.crashed() else 'hang', False, 'frame %d: the sound GetActive got %s' % (i, st))
            if not srv.alive():
                srv.stop()
                srv = Server(top, 'frames')
                srv.start()
                path = srv.socket_path()
            continue
        kind, data, strict, shut = malformed(rng, obj, dispid)
        answered_ok, closed = False, False
        try:
            c.send(data)
            if shut:
                c.s.shutdown(socket.SHUT_WR)
            end = time.time() + 5.0
            while time.time() < end:
                st, body = c.reply()
                if st == 'closed':
                    closed = True
                    break
                if st == 'timeout':
                    break
                if reply_hr(body) is not None and reply_hr(body) >= 0:
                    answered_ok = True
        except OSError:
            closed = True
        c.close()
        state = 'ok'
        if not srv.alive():
            state = 'crash' if srv.crashed() else 'lost'
        elif i % 10 == 9 or not closed:
            s2, _ = sound_call(path)
            if s2 != 'ok':
                state = 'hang'
        wrong = strict and (answered_ok or not closed)
        refusals += strict
        note = 'frame %d %s: %s answered=%s closed=%s' % (i, kind, data[:48].hex(), answered_ok, closed)
        rows.add('frames', state, wrong, note)
        if (state != 'ok' or wrong) and keep:
            os.makedirs(os.path.join(keep, 'socket'), exist_ok=True)
            with open(os.path.join(keep, 'socket', 'frame-%d-%s' % (i, kind)), 'wb') as f:
                f.write(data)
        if state in ('crash', 'lost', 'hang'):
            srv.stop()
            srv = Server(top, 'frames')
            srv.start()
            path = srv.socket_path()
    logged = srv.log().count('closed a connection')
    rows.add('frames', 'ok', logged == 0 and refusals > 0,
             'the log holds %d closed connections for %d strict frames' % (logged, refusals))
    srv.stop()


# ---------------------------------------------------------------------------
# Other users

def other_user():
    try:
        pwd.getpwuid(NOBODY)
        return NOBODY
    except KeyError:
        return None


PEER = r'''
import socket, struct, sys, time
path, what = sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.settimeout(10)
try:
    s.connect(path)
except OSError as e:
    print('CONNECT', e.errno); sys.exit(0)
body = bytes.fromhex(sys.argv[3])
try:
    if what != 'idle':
        s.sendall(struct.pack('<I', len(body)) + body)
    head = s.recv(4)
    print('REPLY' if head else 'CLOSED')
except socket.timeout:
    print('TIMEOUT')
except OSError:
    print('CLOSED')
'''


def as_user(uid):
    def child():
        os.setgroups([])
        os.setgid(uid)
        os.setuid(uid)
    return child


def road_users(rows, top):
    uid = other_user()
    if os.getuid() != 0:
        rows.skip('users', 'not root: another user cannot be taken on here')
        return
    if uid is None:
        rows.skip('users', 'no second user (uid %d) on this machine' % NOBODY)
        return
    cases = [('get_active', get_active()), ('bad', b'\xff' * 9), ('idle', b'')]
    # 1: the server is ours (root); the other user reaches its socket
    # because the folder and the socket were opened to it after the start
    # 2: the server runs as the other user; root connects
    for direction in ('other_to_root', 'root_to_other'):
        if direction == 'other_to_root':
            srv = Server(top, 'users')
        else:
            srv = Server(top, 'users', pre=['setpriv', '--reuid=%d' % uid, '--regid=%d' % uid, '--clear-groups'],
                         own_uid=uid)
            os.chmod(os.path.dirname(srv.dir), 0o711)
        if not srv.start():
            rows.add('users', 'crash' if srv.crashed() else 'hang', False, direction + ': did not start ' + srv.log()[-300:])
            srv.stop()
            continue
        path = srv.socket_path()
        if direction == 'other_to_root':
            for p in (os.path.dirname(srv.dir), srv.dir, srv.runtime, srv.folder):
                os.chmod(p, 0o711)
            os.chmod(path, 0o666)
        for what, body in cases:
            before = srv.log().count('refused a connection of user')
            r = subprocess.run([PEER_PYTHON, '-c', PEER, path, what, body.hex()], capture_output=True, timeout=60,
                               preexec_fn=as_user(uid) if direction == 'other_to_root' else None)
            out = r.stdout.decode().strip()
            time.sleep(0.3)
            logged = srv.log().count('refused a connection of user') > before
            state = 'ok' if srv.alive() else ('crash' if srv.crashed() else 'lost')
            wrong = out not in ('CLOSED',) or not logged
            rows.add('users', 'hang' if out == 'TIMEOUT' else state, wrong,
                     '%s %s: %s logged=%s' % (direction, what, out, logged))
        # the owner is still served
        s2 = 'ok'
        if direction == 'other_to_root':
            s2, _ = sound_call(path)
        rows.add('users', 'ok' if s2 == 'ok' else 'hang', False, direction + ': the owner served after: ' + s2)
        srv.stop()


# ---------------------------------------------------------------------------
# Prepared folders

def socket_file(path):
    # made at a short path and moved into place (socket paths are short)
    short = os.path.join('/tmp', 'lxs%d.%d' % (os.getpid(), random.randrange(1 << 30)))
    s = socket.socket(socket.AF_UNIX)
    s.bind(short)
    s.close()
    os.rename(short, path)


def folder_cases():
    cases = []

    def runtime_mode(mode):
        def prep(s):
            os.makedirs(s.folder, exist_ok=True)
            os.chmod(s.folder, mode)
        return prep
    for mode in (0o755, 0o777, 0o711, 0o750, 0o707):
        cases.append(('folder_%04o' % mode, runtime_mode(mode), 'refused'))

    def folder_is_file(s):
        with open(s.folder, 'w') as f:
            f.write('not a folder')
    cases.append(('folder_is_a_file', folder_is_file, 'refused'))

    def folder_is_link(s):
        elsewhere = os.path.join(s.dir, 'elsewhere')
        os.makedirs(elsewhere, mode=0o700)
        os.symlink(elsewhere, s.folder)
    cases.append(('folder_is_a_link', folder_is_link, 'refused'))

    def folder_is_fifo(s):
        os.mkfifo(s.folder, 0o600)
    cases.append(('folder_is_a_fifo', folder_is_fifo, 'refused'))
    if os.getuid() == 0 and other_user() is not None:
        def folder_other_owner(s):
            os.makedirs(s.folder, mode=0o700, exist_ok=True)
            os.chown(s.folder, NOBODY, NOBODY)
        cases.append(('folder_of_another_user', folder_other_owner, 'refused'))

    def rot_is(make):
        def prep(s):
            os.makedirs(os.path.dirname(s.rot), mode=0o700, exist_ok=True)
            os.chmod(s.folder, 0o700)
            make(s)
        return prep

    def outside(s):
        return os.path.join(s.dir, 'outside.txt')

    def keep_outside(s):
        with open(outside(s), 'w') as f:
            f.write('1\n')
    rot_makers = [
        ('entry_fifo', lambda s: os.mkfifo(s.rot, 0o600)),
        ('entry_folder', lambda s: os.mkdir(s.rot, 0o700)),
        ('entry_link_to_zero', lambda s: os.symlink('/dev/zero', s.rot)),
        ('entry_link_to_a_file', lambda s: (keep_outside(s), os.symlink(outside(s), s.rot))),
        ('entry_link_dangling', lambda s: os.symlink(os.path.join(s.dir, 'nowhere'), s.rot)),
        ('entry_socket', lambda s: socket_file(s.rot)),
        ('entry_text', lambda s: open(s.rot, 'w').write('abc\n-5\n99999999999999999999\n')),
        ('entry_many_dead', lambda s: open(s.rot, 'w').write(''.join('%d\n' % (4000000 + i) for i in range(5000)))),
        ('entry_huge', lambda s: open(s.rot, 'w').write('7 ' * (8 << 20))),
        ('entry_mode_0', lambda s: (open(s.rot, 'w').write('1\n'), os.chmod(s.rot, 0))),
    ]
    for name, make in rot_makers:
        cases.append((name, rot_is(make), 'replaced'))
    # a folder with something in it is not taken away: the program says so
    cases.append(('entry_folder_full', rot_is(lambda s: (os.mkdir(s.rot, 0o700),
                                                        open(os.path.join(s.rot, 'x'), 'w').close())), 'told'))

    def rot_folder_is(make):
        def prep(s):
            os.makedirs(s.folder, mode=0o700, exist_ok=True)
            make(os.path.dirname(s.rot))
        return prep
    cases.append(('rot_is_a_file', rot_folder_is(lambda p: open(p, 'w').close()), 'refused'))
    cases.append(('rot_open_to_others', rot_folder_is(lambda p: (os.mkdir(p), os.chmod(p, 0o777))), 'refused'))
    return cases


def socket_cases():
    """A non-socket where the program's socket goes (its pid is known in
    the shell that becomes the program)."""
    def w(make):
        return ('mkdir -p -m 0700 "$XDG_RUNTIME_DIR/loxmere" && S="$XDG_RUNTIME_DIR/loxmere/$$.sock" && %s; exec "$1"'
                % make)
    return [
        ('socket_is_a_fifo', w('mkfifo -m 0600 "$S"'), 'served'),
        ('socket_is_a_file', w('echo keep > "$S"'), 'served'),
        ('socket_is_a_link', w('echo keep > "$XDG_RUNTIME_DIR/../target" && ln -s "$XDG_RUNTIME_DIR/../target" "$S"'),
         'served'),
        ('socket_is_a_folder', w('mkdir "$S"'), 'refused'),
        ('socket_is_a_full_folder', w('mkdir "$S" && touch "$S/x"'), 'refused'),
    ]


def road_folders(rows, top, limit):
    for name, prep, expect in folder_cases():
        run_prepared(rows, top, name, expect, limit, prepare=prep)
    for name, wrapper, expect in socket_cases():
        run_prepared(rows, top, name, expect, limit, wrapper=wrapper)
    # the entry becomes a FIFO under a running program: a client reading it
    # must not wait for ever
    srv = Server(top, 'client_fifo')
    if srv.start():
        os.unlink(srv.rot)
        os.mkfifo(srv.rot, 0o600)
        state, out = macrobench_get_object(srv, limit)
        rows.add('folders', state if state in ('crash', 'hang') else 'ok', state == 'ok',
                 'client_reads_a_fifo_entry: %s %s' % (state, out))
    else:
        rows.add('folders', 'crash' if srv.crashed() else 'hang', False, 'client_reads_a_fifo_entry: did not start')
    srv.stop()


def run_prepared(rows, top, name, expect, limit, prepare=None, wrapper=None):
    srv = Server(top, name, prepare=prepare, wrapper=wrapper)
    started = srv.start(wait=False)
    # the program starts whether or not its automation can; give it time
    end = time.time() + 20
    while time.time() < end and srv.alive() and not (os.path.exists(srv.socket_path()) and srv.registered()):
        if 'Unable to register Automation' in srv.log():
            break  # the program said why it serves no automation
        time.sleep(0.1)
    if expect != 'refused':
        time.sleep(0.3)
    if not srv.alive():
        rows.add('folders', 'crash' if srv.crashed() else 'lost', False, '%s: the program ended %s %s' %
                 (name, srv.p.returncode, srv.log()[-300:]))
        return
    state, out = macrobench_get_object(srv, limit)
    log = srv.log()
    notes = []
    wrong = False
    if expect == 'refused':
        # nothing made through a folder that is not safe, the client told, the reason logged
        made = [p for p in (srv.socket_path(), os.path.join(srv.dir, 'elsewhere', '%d.sock' % srv.p.pid))
                if os.path.exists(p) and stat.S_ISSOCK(os.stat(p).st_mode)]
        if made or state == 'ok':
            wrong = True
            notes.append('served: %s' % made)
        if 'automation' not in log.lower():
            wrong = True
            notes.append('no message')
    elif expect == 'told':
        # not served, the client told, the reason logged, what was there kept
        if state == 'ok' or 'cannot be written' not in log:
            wrong = True
            notes.append('served or no reason given')
        if not os.path.exists(os.path.join(srv.rot, 'x')):
            wrong = True
            notes.append('the folder was emptied')
    else:
        if state != 'ok':
            wrong = True
            notes.append('not served')
        if expect == 'replaced':
            try:
                st = os.lstat(srv.rot)
                if not stat.S_ISREG(st.st_mode):
                    wrong = True
                    notes.append('the entry is still no file')
            except OSError:
                wrong = True
                notes.append('no entry')
            target = os.path.join(srv.dir, 'outside.txt')
            if os.path.exists(target) and open(target).read() != '1\n':
                wrong = True
                notes.append("the link's target was written")
        else:
            target = os.path.join(srv.dir, 'target')
            if os.path.lexists(os.path.join(srv.runtime, 'loxmere')) and 'link' in name and \
                    (not os.path.exists(target) or open(target).read() != 'keep\n'):
                wrong = True
                notes.append("the link's target was lost")
    if not srv.alive():
        state = 'crash' if srv.crashed() else state
    rows.add('folders', state if state in ('crash', 'hang') else 'ok', wrong,
             '%s: client %s %s; %s; log %s' % (name, state, out[:120], ' '.join(notes),
                                               log.strip().replace('\n', ' / ')[-240:]))
    srv.stop()


# ---------------------------------------------------------------------------
# Idle connections under a descriptor limit

def road_idle(rows, top, n, limit):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < n + 64:
        rows.skip('idle', 'this runner may open only %d files' % hard)
        return
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, n + 256)) if hard != resource.RLIM_INFINITY
                                                else n + 256, hard))
    srv = Server(top, 'idle', rlimit_files=256)
    if not srv.start():
        rows.add('idle', 'crash' if srv.crashed() else 'hang', False, 'did not start: ' + srv.log()[-300:])
        return
    path = srv.socket_path()
    held = []
    connected = waiting = 0
    for i in range(n):
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        s.setblocking(False)
        # a full queue answers EAGAIN: tried again for a moment, then this
        # one counts as left waiting (the program is out of descriptors)
        end = time.time() + (0.5 if waiting < 8 else 0.01)
        while True:
            try:
                s.connect(path)
                connected += 1
                held.append(s)
                break
            except (BlockingIOError, InterruptedError):
                if time.time() > end:
                    waiting += 1
                    s.close()
                    break
                time.sleep(0.005)
            except OSError:
                s.close()
                break
    time.sleep(2.0)
    alive_while = srv.alive()
    # a call now waits its turn; a script's call ends with its time limit or is served
    for s in held:
        s.close()
    held = []
    end = time.time() + limit
    state = 'hang'
    while time.time() < end:
        s2, _ = sound_call(path, 5.0)
        if s2 == 'ok':
            state = 'ok'
            break
        if not srv.alive():
            break
        time.sleep(0.5)
    if not srv.alive():
        state = 'crash' if srv.crashed() else 'lost'
    rows.add('idle', state, False, '%d idle connections tried under 256 files (%d connected, %d left waiting in a '
             'full queue): alive while held %s; out of descriptors logged %s; a call afterwards: %s' %
             (n, connected, waiting, alive_while, 'waits to accept connections' in srv.log(), state))
    mb_state, out = macrobench_get_object(srv, limit)
    rows.add('idle', mb_state if mb_state in ('crash', 'hang') else 'ok', mb_state != 'ok',
             'a script afterwards: %s %s' % (mb_state, out))
    srv.stop()


# ---------------------------------------------------------------------------
# Announced lengths

def road_lengths(rows, top, connections, limit):
    srv = Server(top, 'lengths')
    if not srv.start():
        rows.add('lengths', 'crash' if srv.crashed() else 'hang', False, 'did not start')
        return
    path = srv.socket_path()
    time.sleep(1.0)
    before = srv.rss_kb()
    conns = []
    for i in range(connections):
        c = Conn(path, 10.0)
        c.send(u32(MAX_FRAME) + bytes([GET_ACTIVE]) + bytes(1023))
        conns.append(c)
    time.sleep(2.0)
    grown = srv.rss_kb() - before
    # a fraction of what was announced, at most: each holds what came
    wrong = grown > 64 * 1024
    rows.add('lengths', 'ok' if srv.alive() else 'crash', wrong,
             '%d connections announcing %d MB each, 1 KB sent: grew %d KB' % (connections, MAX_FRAME >> 20, grown))
    # one of them sends 2 MB more in pieces, then 6 MB: the growth follows
    # the bytes (the room doubles as they come, and the allocator keeps the
    # blocks it had: a few times what came, far from the 64 MB announced)
    before = srv.rss_kb()
    piece = bytes(256 << 10)
    for sent_mb, pieces in ((2, 8), (8, 24)):
        for _ in range(pieces):
            conns[0].send(piece)
        time.sleep(1.0)
        grown = srv.rss_kb() - before
        rows.add('lengths', 'ok' if srv.alive() else 'crash', grown > (6 * sent_mb + 16) * 1024,
                 '%d MB of an announced 64 MB frame: grew %d KB' % (sent_mb, grown))
    for c in conns:
        c.close()
    # beyond the largest frame: closed at once, nothing kept
    for n in (MAX_FRAME + 1, 0x7FFFFFFF, 0xFFFFFFFF):
        c = Conn(path, 5.0)
        c.send(u32(n) + get_active())
        st, _ = c.reply()
        c.close()
        rows.add('lengths', 'hang' if st == 'timeout' else ('ok' if srv.alive() else 'crash'), st != 'closed',
                 'a frame announcing %d bytes: %s' % (n, st))
    s2, _ = sound_call(path)
    rows.add('lengths', 'ok' if s2 == 'ok' else 'hang', False, 'a sound call afterwards: ' + s2)
    srv.stop()


def run(rows, top, frames=2000, idle=1100, seed=88, keep='', limit=60.0, roads=None):
    roads = roads or ['frames', 'users', 'folders', 'idle', 'lengths']
    subprocess.run([BIN + '/loxmere', '/RegServer'], env=dict(os.environ, LX_REGISTRY_FILE=os.path.join(top, 'reg')),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)
    if 'users' in roads:
        road_users(rows, top)
    if 'folders' in roads:
        road_folders(rows, top, limit)
    if 'lengths' in roads:
        road_lengths(rows, top, 32, limit)
    if 'idle' in roads:
        road_idle(rows, top, idle, limit)
    if 'frames' in roads:
        road_frames(rows, top, frames, seed, keep)


def print_table(order, rows, skips, finds, seconds, top):
    """The table of the roads in order, then what was skipped and found."""
    print('| road | inputs | crashes | hangs | wrong successes |')
    print('|---|---|---|---|---|')
    for road in order:
        if road in rows:
            r = rows[road]
            print('| %s | %d | %d | %d | %d |' % (road, r[0], r[1], r[2], r[3]))
    print('\n%.0f s, work folder %s' % (seconds, top))
    for road, why in skips:
        print('SKIPPED', road, why)
    for f in finds:
        print('FOUND', *f)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('--frames', type=int, default=2000)
    ap.add_argument('--idle', type=int, default=1100)
    ap.add_argument('--seed', type=int, default=88)
    ap.add_argument('--keep', default='')
    ap.add_argument('--roads', default='frames,users,folders,idle,lengths')
    ap.add_argument('--limit', type=float, default=60.0, help='seconds a client may wait')
    ap.add_argument('--verbose', action='store_true')
    a = ap.parse_args()
    top = tempfile.mkdtemp(prefix='lx-socket.')
    os.chmod(top, 0o711)
    rows = Rows()
    rows.verbose = a.verbose
    t0 = time.time()
    try:
        run(rows, top, a.frames, a.idle, a.seed, a.keep, a.limit, a.roads.split(','))
    finally:
        for srv in STARTED:
            srv.stop()
    print_table(list(rows.rows), rows.rows, rows.skips, rows.finds, time.time() - t0, top)
    shutil.rmtree(top, ignore_errors=True) if not rows.finds else None
    return 1 if rows.finds else 0


if __name__ == '__main__':
    sys.exit(main())
