#!/bin/bash
# A coverage study as a Slurm array: every task runs the same job file, which lies in a shared
# folder; the tasks share the jobs out through the jobs' logs (each job is done by one task).
#   sbatch --array=1-N --cpus-per-task=C study.sbatch /shared/study/jobs.txt
# The program folder is $VANTREL (a copy of build/bin), /opt/vantrel when unset.
#SBATCH --job-name=vantrel-study
#SBATCH --ntasks=1
#SBATCH --output=study-%A_%a.out
set -u
# sbatch hands on the login's environment: its display is nothing a node can reach, and a job
# file needs none.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
# srun is given the task's CPUs again (some Slurm versions do not pass --cpus-per-task on).
exec srun --cpus-per-task="${SLURM_CPUS_PER_TASK:-1}" --cpu-bind=cores "${VANTREL:-/opt/vantrel}/vnwbra" "$1"
