// Net references of an ODB++ step. In eda/data each subnet of kind TOP names a component by its
// side (T or B) and its index among the records of that side's components file; in a components
// file each toeprint record names its net and that net's subnet by index. Removing components
// renumbers the records after them, so both kinds of reference are renumbered with them.

/** Per side letter ("T", "B"): the new index of each old component record, undefined when removed. */
export type ComponentRenumbering = ReadonlyMap<string, readonly (number | undefined)[]>;

/** Per net index: the new index of each old subnet, undefined when removed. */
export type SubnetRenumbering = ReadonlyMap<number, readonly (number | undefined)[]>;

const NET_LINE = /^\s*NET(?:\s|$)/i;
const SNT_LINE = /^\s*SNT(?:\s|$)/i;
const FID_LINE = /^\s*FID(?:\s|$)/i;
const SNT_TOP = /^(\s*SNT\s+TOP\s+)([TB])(\s+)(\d+)(?=\s|$)/i;
// TOP <pin> <x> <y> <rotation> <mirror> <net> <subnet> <name>
const TOEPRINT = /^(\s*TOP\s+(?:\S+\s+){5})(\d+)(\s+)(\d+)(?=\s|$)/i;

/** The renumbering of one components file from which of its records were kept, in order. */
export function renumberingOf(kept: readonly boolean[]): (number | undefined)[] {
  let next = 0;
  return kept.map((k) => (k ? next++ : undefined));
}

/**
 * eda/data with the subnets of removed components left out (with their feature lines) and the
 * others naming their component's new index; also how the subnets of each net were renumbered.
 */
export function renumberNetReferences(text: string, components: ComponentRenumbering): { text: string; subnets: SubnetRenumbering } {
  const out: string[] = [];
  const subnets = new Map<number, (number | undefined)[]>();
  let net: (number | undefined)[] | undefined;
  let netIndex = -1;
  let nextSubnet = 0;
  let dropping = false;
  for (const line of text.split(/\r?\n/)) {
    if (NET_LINE.test(line)) {
      net = [];
      subnets.set(++netIndex, net);
      nextSubnet = 0;
      dropping = false;
    } else if (net !== undefined && SNT_LINE.test(line)) {
      const ref = SNT_TOP.exec(line);
      const renumber = ref ? components.get(ref[2].toUpperCase()) : undefined;
      const old = ref ? Number(ref[4]) : -1;
      // A reference past the file's records named nothing before either; it stays as it was.
      if (renumber !== undefined && old < renumber.length) {
        const to = renumber[old];
        if (to === undefined) {
          net.push(undefined);
          dropping = true;
          continue;
        }
        if (to !== old) {
          net.push(nextSubnet++);
          dropping = false;
          out.push(`${ref![1]}${ref![2]}${ref![3]}${to}${line.slice(ref![0].length)}`);
          continue;
        }
      }
      net.push(nextSubnet++);
      dropping = false;
    } else if (dropping && FID_LINE.test(line)) {
      continue;
    } else {
      dropping = false;
    }
    out.push(line);
  }
  return { text: out.join("\n"), subnets };
}

/** A components file whose toeprint records name their subnets by the new numbers. */
export function renumberToeprintSubnets(text: string, subnets: SubnetRenumbering): string {
  const lines = text.split("\n");
  for (let i = 0; i < lines.length; i++) {
    const m = TOEPRINT.exec(lines[i]);
    if (!m) continue;
    const to = subnets.get(Number(m[2]))?.[Number(m[4])];
    if (to !== undefined && to !== Number(m[4])) lines[i] = `${m[1]}${m[2]}${m[3]}${to}${lines[i].slice(m[0].length)}`;
  }
  return lines.join("\n");
}
