import sys, zelmora
f = zelmora.open(sys.argv[1])
t = f.objects()
t.values[t.match(f"*{sys.argv[2]}*"), 1] += 10
f.save(t)
