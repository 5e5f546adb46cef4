// Hand-made ODB++ jobs for tests, packed with the program's own archive writer.
import { encodeText, type ArchiveEntry } from "@/import/archive";
import { writeArchive } from "@/import/archive/write";

export function entriesOf(files: Record<string, string>): ArchiveEntry[] {
  return Object.entries(files).map(([path, text]) => ({ path, data: encodeText(text) }));
}

export async function odbArchive(files: Record<string, string>, name = "job.tgz"): Promise<File> {
  const bytes = await writeArchive(entriesOf(files), name);
  return new File([bytes as BlobPart], name);
}

/** A small board: 50 x 30 mm outline, two components on each side, a mounting hole. */
export const SMALL_BOARD: Record<string, string> = {
  "odb/matrix/matrix": `STEP {\nCOL=1\nNAME=PCB\n}\nLAYER {\nROW=1\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=TOP\n}\nLAYER {\nROW=2\nCONTEXT=BOARD\nTYPE=DIELECTRIC\nNAME=CORE\n}\nLAYER {\nROW=3\nCONTEXT=BOARD\nTYPE=SIGNAL\nNAME=BOTTOM\n}\nLAYER {\nROW=4\nCONTEXT=BOARD\nTYPE=DRILL\nNAME=DRILL\n}\n`,
  "odb/misc/info": "JOB_NAME=small\nSAVE_APP=Hand Made 1.0\n",
  "odb/misc/attrlist": "UNITS=MM\n.board_thickness=1.6\n",
  "odb/steps/pcb/profile": "UNITS=MM\nS P 0\nOB 0 0 I\nOS 50 0\nOS 50 30\nOS 0 30\nOS 0 0\nOE\nSE\n",
  "odb/steps/pcb/layers/comp_+_top/components":
    "UNITS=MM\n@0 .comp_height\n# CMP 0\nCMP 0 10 10 0 N R1 RES_0603 ;0=0.5\nPRP PART_NUMBER 'RC0603FR-0710KL'\nTOP 0 9.2 10 0 N 1 0 1\nTOP 1 10.8 10 0 N 2 0 2\n# CMP 1\nCMP 1 20 15 90 N U1 QFN32 ;0=0.9\n",
  "odb/steps/pcb/layers/comp_+_bot/components": "UNITS=MM\n# CMP 0\nCMP 2 30 20 180 M C1 CAP_0402\nCMP 2 40 20 0 M C2 CAP_0402\n",
  "odb/steps/pcb/eda/data":
    "UNITS=MM\n# PKG 0\nPKG RES_0603 1.6 -0.8 -0.4 0.8 0.4\nCT\nOB -0.8 -0.4 I\nOS 0.8 -0.4\nOS 0.8 0.4\nOS -0.8 0.4\nOS -0.8 -0.4\nOE\nCE\nPIN 1 S -0.7 0 0 U U\n# PKG 1\nPKG QFN32 0.5 -2.5 -2.5 2.5 2.5\n#\n# PKG 2\nPKG CAP_0402 0.5 -0.5 -0.25 0.5 0.25\n",
  "odb/steps/pcb/layers/drill/tools": "UNITS=MM\nTOOLS {\nNUM=1\nTYPE=NON_PLATED\nFINISH_SIZE=3200\n}\nTOOLS {\nNUM=2\nTYPE=VIA\nFINISH_SIZE=300\n}\n",
  "odb/steps/pcb/layers/drill/features": "UNITS=MM\n$0 r3200\n$1 r300\nP 5 5 0 P 0 0\nP 45 25 0 P 0 0\nP 25 25 1 P 0 0\n",
};
